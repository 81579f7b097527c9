// The site's server as a user runs it (node web/serve.cjs SITE PORT, what
// scripts/web --serve starts), against careless and hostile clients: a fixed
// set of generated malformed requests, each followed by a good one, must
// never stop it or get a byte from outside the site; hundreds of idle
// connections must not keep others waiting, and are closed in time; and
// every file it sends is the site's file byte for byte, with none of the
// tests' options (web/serve.cjs's serveSite) reachable from a request.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const {spawn} = require("node:child_process");
const {after, before, describe, test} = require("node:test");
const {limits} = require("../../web/serve.cjs");

const serveScript = path.resolve(__dirname, "../../web/serve.cjs");
const builtSite = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");

// The fuzz loop's seed and count; a failure names the case by its number,
// so a run with the same seed gives the same case again.
const seed = 20261225;
const caseCount = 600;

// The server as the user starts it, on a free port (0); resolves with its
// port, its child process and what it printed on its error stream.
function startServer(site) {
    const child = spawn(process.execPath, [serveScript, site, "0"], {stdio: ["ignore", "pipe", "pipe"]});
    const server = {child, stderr: "", exited: null};
    child.stderr.on("data", (d) => { server.stderr += d; });
    child.on("exit", (code, signal) => { server.exited = signal ?? code; });
    return new Promise((resolve, reject) => {
        let out = "";
        child.stdout.on("data", (d) => {
            out += d;
            const m = out.match(/^http:\/\/127\.0\.0\.1:(\d+)\/\n/);
            if (m)
                resolve({...server, port: Number(m[1]), get state() { return stateOf(server); }});
        });
        child.on("exit", () => reject(new Error(`web/serve.cjs ended at its start: ${server.stderr}`)));
    });
}
const stateOf = (server) => server.exited === null ? "still running"
    : `ended (${server.exited}), saying: ${server.stderr.trim() || "nothing"}`;

async function stopServer(server) {
    if (!server || server.exited !== null)
        return;
    const ended = new Promise((resolve) => server.child.once("exit", resolve));
    server.child.kill("SIGTERM");
    await ended;
}

// The first HTTP response in bytes, once whole: {status, headers, body}, or
// null while it is not.
function parseResponse(bytes, head) {
    const end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return null;
    const lines = bytes.subarray(0, end).toString("latin1").split("\r\n");
    const status = Number((lines[0].match(/^HTTP\/1\.[01] (\d{3})/) ?? [])[1]);
    const headers = {};
    for (const line of lines.slice(1)) {
        const i = line.indexOf(":");
        headers[line.slice(0, i).trim().toLowerCase()] = line.slice(i + 1).trim();
    }
    const length = head ? 0 : Number(headers["content-length"] ?? 0);
    const body = bytes.subarray(end + 4, end + 4 + length);
    return body.length === length ? {status, headers, body} : null;
}

// Sends the pieces on a new connection, a pause between each; resolves with
// all it received, the first response (or null) and how the exchange ended:
// "answered" (a whole first response), "closed" by the server, or "waited"
// (neither within the time given, after which the test closes it).
function exchange(port, pieces, {wait = 1000, pause = 5, halfClose = false, head = false} = {}) {
    return new Promise((resolve) => {
        const socket = net.connect(port, "127.0.0.1");
        const chunks = [];
        let done = false;
        const finish = (how) => {
            if (done)
                return;
            done = true;
            clearTimeout(timer);
            socket.destroy();
            const received = Buffer.concat(chunks);
            resolve({how, received, response: parseResponse(received, head)});
        };
        const timer = setTimeout(() => finish("waited"), wait);
        socket.on("error", () => finish("closed"));
        socket.on("close", () => finish("closed"));
        socket.on("data", (d) => {
            chunks.push(d);
            if (parseResponse(Buffer.concat(chunks), head))
                finish("answered");
        });
        socket.on("connect", async () => {
            for (const [i, piece] of pieces.entries()) {
                if (done || socket.destroyed)
                    return;
                socket.write(piece);
                if (i < pieces.length - 1)
                    await new Promise((r) => setTimeout(r, pause));
            }
            if (halfClose && !done)
                socket.end();
        });
    });
}

const get = (port, target, how = {}) => exchange(
    port, [`${how.method ?? "GET"} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`],
    {head: how.method === "HEAD", wait: 5000});

// A small site with a file outside it that holds a mark, and links from
// inside the site to that file and to the folder above.
const secretMark = "outside-the-site-7f3a91";
function fixtureSite() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-serve-"));
    const site = path.join(dir, "site");
    fs.mkdirSync(path.join(site, "sub"), {recursive: true});
    const files = {
        "index.html": "<!DOCTYPE html><title>index</title>\n",
        "a.txt": "a text file\n",
        "sub/b.css": "body { color: #222; }\n",
        "space name.txt": "a name with a space\n",
        "page.html": "<!DOCTYPE html><html><head><title>p</title></head></html>\n",
    };
    for (const [name, text] of Object.entries(files))
        fs.writeFileSync(path.join(site, name), text);
    fs.writeFileSync(path.join(dir, "secret.txt"), `${secretMark}\n`);
    fs.symlinkSync("../secret.txt", path.join(site, "out.txt"));
    fs.symlinkSync("..", path.join(site, "up"));
    return {dir, site, files};
}

// A deterministic generator (mulberry32) and the pieces a case is made of.
function generator(s) {
    let state = s >>> 0;
    const next = () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const pick = (list) => list[Math.floor(next() * list.length)];
    const int = (n) => Math.floor(next() * n);
    // From a pair of lists [well formed, malformed]: the second at the odds given.
    const part = ([good, bad], odds) => pick(next() < odds ? bad : good);
    return {next, pick, int, part};
}

// Each part of a request is mostly well formed, so that most cases reach
// the server's own handling of the path; the rest break the parser.
const methods = [["GET", "HEAD"], ["POST", "PUT", "DELETE", "OPTIONS", "TRACE", "PATCH", "CONNECT", "PRI", "get",
                                   "GeT", "G ET", "GET\0", "G\u00c9T", "", "M".repeat(3000), "BREW"]];
const targets = [
    // Traversal, in every spelling: encoded, doubly encoded, backslashed,
    // overlong UTF-8, through the links out of the site, and deep.
    "/../secret.txt", "/..%2fsecret.txt", "/..%2Fsecret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt",
    "/.%2e/secret.txt", "/%2e./secret.txt", "/..%5csecret.txt", "/..\\secret.txt", "/sub/..%2f..%2fsecret.txt",
    "/%252e%252e%252fsecret.txt", "/sub/../../secret.txt", "/sub/%2e%2e/%2e%2e/secret.txt", "//../secret.txt",
    "/./../secret.txt", "/%c0%ae%c0%ae/secret.txt", "/..%c0%afsecret.txt", "/..%u2216secret.txt",
    "/..%e2%88%95secret.txt", "/out.txt", "/up/secret.txt", "/up/site/a.txt", "/up", "/up/",
    `/${"../".repeat(300)}secret.txt`, `/${"..%2f".repeat(300)}etc/passwd`, "/%2e%2e%2f%2e%2e%2fetc%2fpasswd",
    "/sub/.%2e/.%2e/secret.txt", "/sub%2f..%2f..%2fsecret.txt", "/...", "/....//secret.txt",
    // Bad percent-encoding and NUL bytes.
    "/%E0%A4%A", "/%", "/%%", "/%zz", "/%e0", "/%ff%fe", "/a.txt%", "/%%32%65", "/%u0041", "/%c3%28",
    "/a.txt%00", "/%00", "/a.txt%00.html", "/a.txt\0", "/\0../secret.txt", "/sub%00/b.css",
    // Absolute and authority forms, and other targets that are no path.
    "http://127.0.0.1/a.txt", "http://evil.example/../secret.txt", "http://127.0.0.1:1/%2e%2e/secret.txt",
    "HTTP://127.0.0.1/sub/b.css", "https://x/", "file:///etc/passwd", "ftp://x/a.txt", "http://[::1/",
    "http://a b/", "http://127.0.0.1/%E0%A4%A", "127.0.0.1:80", "*", "", "a.txt", "?", "#", "%2fa.txt",
    // The tests' options, asked for by a request.
    "/?preload=1", "/page.html?preload=1", "/page.html?preload=%00", "/index.html#frag",
    // Long, odd and good names.
    `/${"a".repeat(9000)}`, `/${"%41".repeat(30000)}`, "/\u00e9", "/\xff\xfe", "/ space", "/tab\there",
    "/a.txt", "/sub/b.css", "/space%20name.txt", "/", "/sub/", "/sub", "/missing", "/index.html",
];
const versions = [["HTTP/1.1", "HTTP/1.0"], ["HTTP/2.0", "HTTP/0.9", "HTTP/1.1x", "", "HTTP/1.1 x", "http/1.1",
                                           "HTTP/9.9", "HTTP/1.1\0"]];
const headerSets = [[
    ["Host: 127.0.0.1"], ["Host: ../../"], ["Host: 127.0.0.1", "Connection: keep-alive"],
    ["Host: 127.0.0.1", "Range: bytes=0-3"], ["Host: 127.0.0.1", "Range: bytes=99999999-"],
    ["Host: 127.0.0.1", "If-None-Match: *"], ["Host: 127.0.0.1", "Expect: 100-continue"],
    ["Host: 127.0.0.1", "Upgrade: websocket", "Connection: Upgrade"],
], [["Host: 127.0.0.1", "\u00e9: \u00ff"],
    [], ["Host: a", "Host: b"],
    ["Host: 127.0.0.1", `X-Big: ${"a".repeat(20000)}`],
    ["Host: 127.0.0.1", ...Array.from({length: 2500}, (_, i) => `X-${i}: v`)],
    ["Host: 127.0.0.1", "X-Nul: a\0b"], ["Host: 127.0.0.1", "Bad Header: x"], ["Host: 127.0.0.1", "X-Fold: a", " b"],
    ["Host: 127.0.0.1", "Content-Length: 10"], ["Host: 127.0.0.1", "Content-Length: -1"],
    ["Host: 127.0.0.1", "Content-Length: abc"], ["Host: 127.0.0.1", "Content-Length: 5", "Content-Length: 6"],
    ["Host: 127.0.0.1", "Transfer-Encoding: chunked"],
    ["Host: 127.0.0.1", "Transfer-Encoding: chunked", "Content-Length: 3"],
    ["Host: 127.0.0.1", "Transfer-Encoding: gzip, chunked"], ["Host: 127.0.0.1", ": empty name"],
]];
const bodies = [[""], ["abc", "zz\r\n", "0\r\n\r\n", "5\r\nhello\r\n0\r\n\r\n", "x".repeat(5000)]];
const lineEnds = [["\r\n"], ["\n", "\r", "\n\r"]];

// Case i of the seed: its description and its bytes, the pieces they are
// sent in, and whether the client then half-closes or just stops.
function makeCase(random, i) {
    const {next, pick, int, part} = random;
    let bytes;
    let what;
    if (next() < 0.08) {
        bytes = Buffer.from(Array.from({length: 1 + int(3000)}, () => int(256)));
        what = `${bytes.length} random bytes`;
    } else {
        const method = part(methods, 0.15);
        const target = pick(targets);
        const version = part(versions, 0.1);
        const headers = part(headerSets, 0.15);
        const body = part(bodies, 0.1);
        const eol = part(lineEnds, 0.05);
        let text = [`${method} ${target}${version ? ` ${version}` : ""}`, ...headers].join(eol) + eol + eol + body;
        if (next() < 0.1)
            text += text;  // two requests in one write
        bytes = Buffer.from(text, "latin1");
        what = JSON.stringify(text.length > 200 ? `${text.slice(0, 160)}…(${text.length} bytes)` : text);
    }
    let cut = bytes.length;
    if (next() < 0.2) {
        cut = int(bytes.length);
        bytes = bytes.subarray(0, cut);
        what += `, cut after ${cut} bytes`;
    }
    const pieces = [];
    if (next() < 0.15) {
        for (let at = 0; at < bytes.length;) {
            const n = 1 + int(40);
            pieces.push(bytes.subarray(at, at + n));
            at += n;
        }
        what += `, in ${pieces.length} pieces`;
    } else {
        pieces.push(bytes);
    }
    const halfClose = next() < 0.5;
    return {what: `case ${i} of seed ${seed}: ${what}${halfClose ? ", then half-closed" : ""}`,
            pieces, halfClose, head: /^HEAD /.test(bytes.toString("latin1"))};
}

describe("a fixture site served as the user serves it", () => {
    let fixture;
    let server;
    let known;
    before(async () => {
        fixture = fixtureSite();
        server = await startServer(fixture.site);
        known = Object.values(fixture.files).map((t) => Buffer.from(t));
    });
    after(async () => {
        await stopServer(server);
        if (fixture)
            fs.rmSync(fixture.dir, {recursive: true, force: true});
    });

    // What a response may carry: nothing with the mark from outside the
    // site, and a 200 only with one of the site's files (or nothing, for HEAD).
    function leak(result) {
        if (result.received.includes(secretMark) || result.received.includes("root:x:0:0"))
            return "a file from outside the site";
        const r = result.response;
        if (r && r.status === 200 && r.body.length > 0 && !known.some((k) => k.equals(r.body)))
            return `a 200 whose body is no file of the site: ${JSON.stringify(String(r.body).slice(0, 80))}`;
        return null;
    }

    test(`${caseCount} malformed requests (seed ${seed}) each leave the server serving, and none sends a file from outside the site`, async () => {
        const random = generator(seed);
        const seen = {answered: 0, closed: 0, waited: 0};
        const statuses = {};
        for (let i = 0; i < caseCount; ++i) {
            const c = makeCase(random, i);
            const result = await exchange(server.port, c.pieces, {wait: 150, halfClose: c.halfClose, head: c.head});
            ++seen[result.how];
            if (result.response)
                statuses[result.response.status] = (statuses[result.response.status] ?? 0) + 1;
            const leaked = leak(result);
            assert.equal(leaked, null, `${c.what}: the server sent ${leaked}`);
            const good = await get(server.port, "/index.html");
            const served = good.response?.status === 200 && good.response.body.equals(known[0]);
            if (!served)
                await new Promise((resolve) => setTimeout(resolve, 500));  // for the server's end to be heard
            assert.ok(served,
                      `${c.what}: the good request that followed got ${good.how}, status ` +
                      `${good.response?.status ?? "none"}; the server is ${server.state}`);
        }
        assert.equal(server.exited, null, `the server ${server.state}`);
        console.log(`# ${caseCount} cases: ${JSON.stringify(seen)}, statuses ${JSON.stringify(statuses)}`);
    });

    // One table: what each request is answered, from the server's rules
    // (web/serve.cjs): a file of the site, or the status that refuses it.
    const answers = [
        ["GET /a.txt", 200], ["HEAD /a.txt", 200], ["GET /space%20name.txt", 200], ["GET /", 200],
        ["GET http://127.0.0.1/a.txt", 200],
        ["GET /%E0%A4%A", 400], ["GET /%00", 400], ["GET /a.txt%00.html", 400], ["GET *", 400],
        ["GET /..%2fsecret.txt", 403], ["GET /sub/..%2f..%2fsecret.txt", 403],
        ["GET /../secret.txt", 404], ["GET /out.txt", 404], ["GET /up/secret.txt", 404], ["GET /sub", 404],
        ["POST /a.txt", 405], ["DELETE /a.txt", 405], ["OPTIONS *", 405],
    ];
    for (const [request, status] of answers) {
        test(`${request} is answered ${status}`, async () => {
            const [method, target] = request.split(" ");
            const result = await get(server.port, target, {method});
            assert.equal(result.response?.status, status,
                         `${request}: ${result.how}, ${result.received.subarray(0, 80)} (expected in web/serve.cjs)`);
            assert.equal(leak(result), null);
            if (status === 405)
                assert.equal(result.response.headers.allow, "GET, HEAD");
        });
    }

    test("headers over 16 KB are answered 431 and the connection closed", async () => {
        const result = await exchange(server.port, [
            `GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ${"a".repeat(20000)}\r\n\r\n`], {wait: 5000});
        assert.equal(result.response?.status, 431, `${result.how}: ${result.received.subarray(0, 80)}`);
    });

    test("hundreds of idle connections keep no one waiting, and the server closes them in time", async () => {
        const idle = [];
        const closed = [];
        const start = Date.now();
        for (let i = 0; i < 300; ++i) {
            const socket = net.connect(server.port, "127.0.0.1");
            socket.on("error", () => {});
            socket.resume();  // read, so that the server's close is seen
            closed.push(new Promise((resolve) => socket.on("close", () => resolve(Date.now() - start))));
            // Half say nothing; half send half a request.
            if (i % 2)
                socket.write("GET /a.txt HTTP/1.1\r\nHost: 12");
            idle.push(socket);
        }
        try {
            await Promise.all(idle.map((s) => new Promise((resolve) => s.once("connect", resolve))));
            const good = await get(server.port, "/a.txt");
            assert.equal(good.response?.status, 200, `with 300 idle connections: ${good.how}; ${server.state}`);
            const bound = limits.request + 3000;
            const times = await Promise.race([
                Promise.all(closed),
                new Promise((resolve) => setTimeout(() => resolve(null), bound)),
            ]);
            assert.ok(times, `idle connections still open after ${bound} ms (limits in web/serve.cjs)`);
            console.log(`# 300 idle connections closed by the server after ${Math.min(...times)} to ${Math.max(...times)} ms`);
        } finally {
            for (const s of idle)
                s.destroy();
        }
    });
});

// The site scripts/web builds, served by the user's server: every file as
// it is on disk, and a page asked for with the tests' query unchanged.
describe("the built site served as the user serves it", () => {
    let server;
    before(async () => {
        assert.ok(fs.existsSync(path.join(builtSite, "index.html")), `no site in ${builtSite}: run scripts/web`);
        server = await startServer(builtSite);
    });
    after(() => stopServer(server));

    const filesOf = (dir) => fs.readdirSync(dir, {withFileTypes: true}).flatMap((e) =>
        e.isDirectory() ? filesOf(path.join(dir, e.name)) : [path.join(dir, e.name)]);

    test("sends every file of the site byte for byte, GET and HEAD alike", async () => {
        const files = filesOf(builtSite);
        assert.ok(files.length >= 8, `only ${files.length} files in ${builtSite}`);
        for (const file of files) {
            const name = "/" + path.relative(builtSite, file).split(path.sep).map(encodeURIComponent).join("/");
            const bytes = fs.readFileSync(file);
            const got = await get(server.port, name);
            assert.equal(got.response?.status, 200, `${name}: ${got.how}`);
            assert.ok(got.response.body.equals(bytes),
                      `${name}: ${got.response.body.length} bytes sent, ${bytes.length} on disk, not the same`);
            const head = await get(server.port, name, {method: "HEAD"});
            assert.equal(head.response?.headers["content-length"], String(bytes.length), `HEAD ${name}`);
        }
    });

    test("does not honour the tests' options: a page asked for with ?preload= is the page as built", async () => {
        for (const page of ["index.html", "blockscene.html", "beamscene.html"]) {
            const bytes = fs.readFileSync(path.join(builtSite, page));
            for (const query of ["?preload=1", "?preload=0&x=1"]) {
                const got = await get(server.port, `/${page}${query}`);
                assert.ok(got.response?.status === 200 && got.response.body.equals(bytes),
                          `/${page}${query}: not the file as built (${got.response?.body.length} bytes, ${bytes.length} on disk)`);
            }
        }
    });
});
