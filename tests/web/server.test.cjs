// The site's server as a user runs it (node web/server/serve.cjs SITE PORT, what
// scripts/web --serve starts), against hostile requests: a fixed set of
// generated cases, each well-formed request in them answered as HTTP and
// the fixture site say, in order, and the server still serving after each
// with nothing sent from outside the site; a table of single requests; and
// every file of the built site sent as it is on disk, with none of the
// tests' options (web/server/serve.cjs's serveSite) reachable from a request.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const zlib = require("node:zlib");
const {execFileSync} = require("node:child_process");
const {after, before, describe, test} = require("node:test");
const {startServer, stopServer, exchange, get, fixtureSite, secretMark, residentKB, sleep} =
    require("./server-client.cjs");
const {generator, makeCase} = require("./server-fuzz.cjs");

const builtSite = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");
// The viewers whose pages the site holds.
const {programs} = JSON.parse(fs.readFileSync(path.resolve(__dirname, "../../viewers.json"), "utf8"));

// The fuzz loop's seed and count; a failure names the case by its number,
// so a run with the same seed gives the same case again.
const seed = 20261225;
const caseCount = 600;
// How long a case may take to be judged: its answers all in, and for a
// client that half-closed, the server's close.
const judgeWithin = 5000;

describe("a fixture site served as the user serves it", () => {
    let fixture;
    let server;
    let files;
    before(async () => {
        fixture = fixtureSite();
        server = await startServer(fixture.site);
        files = Object.fromEntries(Object.entries(fixture.files).map(([name, text]) => [name, Buffer.from(text)]));
    });
    after(async () => {
        await stopServer(server);
        fixture?.remove();
    });

    // What a connection may carry: nothing with the mark from outside the
    // site, and a 200 only with one of the site's files (or nothing, for HEAD).
    function leak(result) {
        if (result.received.includes(secretMark) || result.received.includes("root:x:0:0"))
            return "a file from outside the site";
        const known = Object.values(files);
        const r = result.responses.find((r) => r.status === 200 && r.body.length > 0 && !known.some((k) => k.equals(r.body)));
        return r ? `a 200 whose body is no file of the site: ${JSON.stringify(String(r.body).slice(0, 80))}` : null;
    }

    // What is wrong with the answers of a case, against what it expects
    // (server-fuzz.cjs), or null.
    function faultOf(c, result) {
        for (const [k, want] of c.expected.entries()) {
            const got = result.responses[k];
            const which = `answer ${k + 1} of ${c.expected.length} (${want.method}, expected ${want.status}` +
                `${want.file ? ` with ${want.file}` : ""})`;
            if (!got)
                return `${which}: none, the connection ${result.how} after ${result.received.length} bytes`;
            if (got.status !== want.status)
                return `${which}: got ${got.status}`;
            if (want.file && want.method === "GET" && !got.body.equals(files[want.file]))
                return `${which}: a body of ${got.body.length} bytes that is not the file`;
            if (want.file && got.headers["content-length"] !== String(files[want.file].length))
                return `${which}: Content-Length ${got.headers["content-length"]}`;
        }
        const extra = result.responses.length - c.expected.length;
        if (c.then !== "any" && (extra > 0 || result.rest.length > 0))
            return `${extra > 0 ? extra : "part of one"} answer more than the ${c.expected.length} due`;
        if (c.then === "close" && result.how !== "closed" && result.how !== "done")
            return `the connection was not closed after the answers (${result.how})`;
        return null;
    }

    test(`${caseCount} generated cases (seed ${seed}): each well-formed request answered in order, ` +
         "the server serving after each, nothing from outside the site", async () => {
        const random = generator(seed);
        const seen = {cases: 0, judged: 0, requests: 0, closedAfter: 0};
        const statuses = {};
        const startKB = residentKB(server.child.pid);
        for (let i = 0; i < caseCount; ++i) {
            const c = makeCase(random, i, seed);
            const judged = c.expected.length > 0 || c.halfClose;
            const methods = c.expected.map((e) => e.method);
            const closes = c.then === "close" || c.halfClose;
            const result = await exchange(server.port, c.pieces, {
                wait: judged ? judgeWithin : 150, halfClose: c.halfClose, methods,
                done: (responses, closed) => responses.length >= c.expected.length && (!closes || closed),
            });
            ++seen.cases;
            for (const r of result.responses)
                statuses[r.status] = (statuses[r.status] ?? 0) + 1;
            const leaked = leak(result);
            assert.equal(leaked, null, `${c.what}: the server sent ${leaked}`);
            if (judged) {
                assert.notEqual(result.how, "waited",
                                `${c.what}: not judged within ${judgeWithin} ms: ${result.responses.length} of ` +
                                `${c.expected.length} answers, connection still open (expected: ${c.then})`);
                ++seen.judged;
            }
            const fault = faultOf(c, result);
            assert.equal(fault, null, `${c.what}: ${fault} (expected answers from tests/web/server-fuzz.cjs)`);
            seen.requests += c.expected.length;
            seen.closedAfter += c.halfClose ? 1 : 0;
            const good = await get(server.port, "/index.html");
            const served = good.responses[0]?.status === 200 && good.responses[0].body.equals(files["index.html"]);
            if (!served)
                await sleep(500);  // for the server's end to be heard
            assert.ok(served, `${c.what}: the good request that followed got ${good.how}, status ` +
                      `${good.responses[0]?.status ?? "none"}; the server is ${server.state()}`);
        }
        assert.equal(server.exited, null, `the server ${server.state()}`);
        console.log(`# ${JSON.stringify(seen)}, statuses ${JSON.stringify(statuses)}, ` +
                    `resident ${startKB} KB before, ${residentKB(server.child.pid)} KB after`);
    });

    // One table: what each request is answered, from HTTP and the fixture:
    // a file of the site (a name without .html is its page when it has one),
    // or the status that refuses it and what its one line of text says.
    const answers = [
        ["GET /a.txt", "a.txt"], ["HEAD /a.txt", "a.txt"], ["GET /space%20name.txt", "space name.txt"],
        ["GET /", "index.html"], ["GET http://127.0.0.1/a.txt", "a.txt"], ["GET /up/site/a.txt", "a.txt"],
        ["GET /page", "page.html"], ["HEAD /page", "page.html"], ["GET /index", "index.html"],
        ["GET /page?x=1", "page.html"],
        ["GET /%E0%A4%A", 400, /not a URL's path of UTF-8 text/], ["GET /%00", 400, /holds a NUL/],
        ["GET /a.txt%00.html", 400, /holds a NUL/], ["GET *", 400, /not a path/],
        ["GET /..%2fsecret.txt", 403, /leads out of the site/], ["GET /sub/..%2f..%2fsecret.txt", 403, /leads out/],
        ["GET /../secret.txt", 404, /^\/secret\.txt is not in this site$/],
        ["GET /out.txt", 404, /^\/out\.txt leads out of the site$/], ["GET /up/secret.txt", 404, /leads out of the site/],
        ["GET /sub", 404, /^\/sub is a folder$/], ["GET /a", 404, /^\/a is not in this site$/],
        ["GET /page.html.html", 404, /not in this site/], ["HEAD /missing", 404, null],
        ["POST /a.txt", 405, /^POST is not served here, GET and HEAD are$/], ["DELETE /a.txt", 405, /DELETE/],
        ["OPTIONS *", 405, /OPTIONS/],
    ];
    for (const [request, want, says] of answers) {
        const status = typeof want === "string" ? 200 : want;
        test(`${request} is answered ${status}${typeof want === "string" ? ` with ${want}` : ", saying why"}`, async () => {
            const [method, target] = request.split(" ");
            const result = await get(server.port, target, {method});
            const got = result.responses[0];
            const where = "(expected in this table, tests/web/server.test.cjs)";
            assert.equal(got?.status, status, `${request}: ${result.how}, ${result.received.subarray(0, 80)} ${where}`);
            assert.equal(leak(result), null);
            if (status === 200) {
                assert.ok(got.body.equals(method === "HEAD" ? Buffer.alloc(0) : files[want]), `${request}: not ${want}`);
                assert.equal(got.headers["content-length"], String(files[want].length), `${request}: Content-Length`);
                return;
            }
            if (status === 405)
                assert.equal(got.headers.allow, "GET, HEAD");
            assert.equal(got.headers["content-type"], "text/plain; charset=utf-8", request);
            const line = String(got.body);
            if (method === "HEAD") {
                assert.deepEqual([line, Number(got.headers["content-length"]) > 0], ["", true], `${request}: no body, its length`);
                return;
            }
            const prefix = `${status} ${http.STATUS_CODES[status]}: `;
            assert.ok(line.startsWith(prefix) && line.endsWith("\n") && line.indexOf("\n") === line.length - 1,
                      `${request}: expected one line "${prefix}…", got ${JSON.stringify(line)} (web/server/serve.cjs)`);
            assert.match(line.slice(prefix.length, -1), says, `${request}: what the refusal says ${where}`);
        });
    }

    // A request the server cannot read: refused with its status and one line
    // saying what was wrong, then the connection closed; a HEAD's without
    // its body.
    test("a request that cannot be read is refused in one line that says why, then closed", async () => {
        const big = `X-Big: ${"a".repeat(20000)}\r\n`;
        const cases = [
            ["GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\nX: y\r\n\r\n", 400, /ends in LF alone/],
            ["GET /a.txt HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400, /more than one Host/],
            ["GET /a.txt HTTP/1.1\r\n\r\n", 400, /has no Host field/],
            ["GET  /a.txt HTTP/1.1\r\nHost: a\r\n\r\n", 400, /one space between/],
            ["GET /a.txt HTTP/2.0\r\nHost: a\r\n\r\n", 505, /HTTP\/2\.0 is not served/],
            [`GET /a.txt HTTP/1.1\r\nHost: a\r\n${big}\r\n`, 431, /over 16384 bytes/],
            ["GET /a.txt HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n", 501, /Content-Length/],
            ["GET /a.txt HTTP/1.1\r\nHost: a\r\nContent-Length: 99999999\r\n\r\n", 413, /Content-Length is 99999999/],
            ["GET /a.txt HTTP/1.1\r\nHost: a\r\n", 400, /cut short/],
            ["\r\nHEAD /a.txt HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400, null],
        ];
        const wrong = [];
        for (const [text, status, says] of cases) {
            const method = says ? "GET" : "HEAD";
            const result = await exchange(server.port, [text], {wait: 5000, halfClose: true, methods: [method],
                                                                done: (r, closed) => closed});
            const got = result.responses[0];
            const line = String(got?.body ?? "");
            const prefix = `${status} ${http.STATUS_CODES[status]}: `;
            const fine = got?.status === status && result.how === "done" && result.rest.length === 0 &&
                got.headers["content-type"] === "text/plain; charset=utf-8" &&
                (says ? line.startsWith(prefix) && line.indexOf("\n") === line.length - 1 && says.test(line)
                    : line === "" && Number(got.headers["content-length"]) > 0);
            if (!fine)
                wrong.push(`${JSON.stringify(text.slice(0, 60))}: expected ${status} saying ${says ?? "nothing (a HEAD)"}, ` +
                           `got ${JSON.stringify(String(result.received).slice(0, 300))} (${result.how})`);
        }
        assert.deepEqual(wrong, [], "(expected in this table, tests/web/server.test.cjs; the words: web/server/request-head.cjs)");
    });

    // Fields that decide an answer, each with the status it gets (HTTP:
    // one Host, and only a host in it; a validator of the file's own is 304).
    test("a request's fields decide its answer: Host, If-None-Match and If-Modified-Since", async () => {
        const first = await get(server.port, "/a.txt");
        const {etag, "last-modified": modified} = first.responses[0].headers;
        assert.ok(etag && modified, `no ETag or Last-Modified on a file: ${JSON.stringify(first.responses[0].headers)}`);
        const later = new Date(Date.parse(modified) + 1000).toUTCString();
        const earlier = new Date(Date.parse(modified) - 1000).toUTCString();
        const cases = [
            [["Host: b"], 200], [["Host: a", "Host: b"], 400], [["Host: ../../"], 400], [["Host: [::1]:80"], 200],
            [[`If-None-Match: ${etag}`], 304], [[`If-None-Match: "other", ${etag}`], 304],
            [[`If-None-Match: W/${etag}`], 304], [['If-None-Match: "other"'], 200],
            [[`If-Modified-Since: ${modified}`], 304], [[`If-Modified-Since: ${later}`], 304],
            [[`If-Modified-Since: ${earlier}`], 200], [["If-Modified-Since: not a date"], 200],
            [["If-Modified-Since: 2100"], 200], [["If-Modified-Since: 2100-01-01"], 200],
            [["If-Modified-Since: 2100-01-01T00:00:00Z"], 200], [[`If-Modified-Since: ${later}, ${later}`], 200],
            [['If-None-Match: "other"', `If-Modified-Since: ${later}`], 200],
        ];
        const wrong = [];
        for (const [fields, status] of cases) {
            const host = fields.some((f) => f.startsWith("Host:"));
            const result = await exchange(server.port, [
                `GET /a.txt HTTP/1.1\r\n${host ? "" : "Host: 127.0.0.1\r\n"}${fields.join("\r\n")}\r\n` +
                "Connection: close\r\n\r\n"], {wait: 5000, methods: ["GET"], done: (r) => r.length === 1});
            const got = result.responses[0];
            if (got?.status !== status || (status === 304 && got.headers.etag !== etag))
                wrong.push(`${fields.join(" + ")}: ${got?.status ?? result.how}, expected ${status}`);
        }
        assert.deepEqual(wrong, []);
    });

    test("headers over 16 KB are answered 431 and the connection closed", async () => {
        const result = await exchange(server.port, [
            `GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ${"a".repeat(20000)}\r\n\r\n`], {wait: 5000});
        assert.equal(result.responses[0]?.status, 431, `${result.how}: ${result.received.subarray(0, 80)}`);
        assert.equal(result.how, "closed");
    });
});

// A file's compressed copies beside it (NAME.gz, NAME.br, as scripts/web
// makes them): sent to a client whose Accept-Encoding takes them, with the
// file's type, the copy's length and validators, and Vary; the file itself
// to any other, and where the copy is older than the file.
describe("compressed copies beside a fixture's files", () => {
    let fixture;
    let server;
    const text = Buffer.from("function orbit(step) { return step * 2; }\n".repeat(80));
    const copies = {};
    before(async () => {
        fixture = fixtureSite();
        const write = (name, bytes) => fs.writeFileSync(path.join(fixture.site, name), bytes);
        write("big.js", text);
        copies.gzip = zlib.gzipSync(text);
        copies.br = zlib.brotliCompressSync(text);
        write("big.js.gz", copies.gzip);
        write("big.js.br", copies.br);
        write("big.html", text);
        write("big.html.gz", copies.gzip);
        write("only.js.gz", copies.gzip);
        write("stale.css", text);
        write("stale.css.gz", copies.gzip);
        const past = new Date(Date.now() - 60000);
        fs.utimesSync(path.join(fixture.site, "stale.css.gz"), past, past);
        server = await startServer(fixture.site);
    });
    after(async () => {
        await stopServer(server);
        fixture?.remove();
    });

    const ask = (target, fields, method = "GET") => get(server.port, target, {method, fields}).then((r) => r.responses[0]);

    test("each Accept-Encoding gets the copy it takes, or the file, with the file's type and Vary", async () => {
        // target, Accept-Encoding (null: none), the body expected, its coding
        const cases = [
            ["/big.js", null, "file", undefined], ["/big.js", "gzip", "gzip", "gzip"],
            ["/big.js", "gzip, deflate, br", "br", "br"], ["/big.js", "br;q=0, gzip", "gzip", "gzip"],
            ["/big.js", "gzip;q=0", "file", undefined], ["/big.js", "identity", "file", undefined],
            ["/big.js", "*", "br", "br"], ["/big", "gzip", "gzip", "gzip"],
            ["/stale.css", "gzip", "file", undefined], ["/big.js.gz", "gzip", "gzip", undefined],
        ];
        const wrong = [];
        for (const [target, accept, body, coding] of cases) {
            const got = await ask(target, accept === null ? [] : [`Accept-Encoding: ${accept}`]);
            const want = body === "file" ? text : copies[body];
            const type = target.endsWith(".gz") ? "application/gzip" : target.endsWith(".css") ? "text/css; charset=utf-8"
                : target === "/big" ? "text/html; charset=utf-8" : "text/javascript; charset=utf-8";
            const seen = [got?.status, got?.headers["content-encoding"], got?.headers["content-type"], got?.headers.vary,
                          got?.headers["content-length"], got?.body.equals(want)];
            const expected = [200, coding, type, "Accept-Encoding", String(want.length), true];
            if (JSON.stringify(seen) !== JSON.stringify(expected))
                wrong.push(`${target} with ${accept ?? "no Accept-Encoding"}: ${JSON.stringify(seen)}, ` +
                           `expected ${JSON.stringify(expected)}`);
        }
        assert.deepEqual(wrong, [], "(status, coding, type, Vary, length, body; expected in tests/web/server.test.cjs)");
    });

    test("HEAD, a Range and a conditional GET of a copy are answered as for the file", async () => {
        const gzip = ["Accept-Encoding: gzip"];
        const head = await ask("/big.js", gzip, "HEAD");
        assert.deepEqual([head.status, head.headers["content-encoding"], head.headers["content-length"], head.body.length],
                         [200, "gzip", String(copies.gzip.length), 0], "HEAD: the copy's fields, no body");
        const ranged = await ask("/big.js", [...gzip, "Range: bytes=0-3"]);
        assert.ok(ranged.status === 200 && ranged.body.equals(copies.gzip), "a Range is ignored: the whole copy, 200");
        const etag = (await ask("/big.js", gzip)).headers.etag;
        const plainTag = (await ask("/big.js", [])).headers.etag;
        assert.notEqual(etag, plainTag, "the copy and the file have the same ETag");
        const again = await ask("/big.js", [...gzip, `If-None-Match: ${etag}`]);
        assert.deepEqual([again.status, again.headers.etag, again.headers.vary], [304, etag, "Accept-Encoding"]);
        const plain = await ask("/big.js", [`If-None-Match: ${etag}`]);
        assert.ok(plain.status === 200 && plain.body.equals(text), "the copy's ETag from a client without gzip: the file");
    });

    test("a copy without its file is not answered for the file", async () => {
        const got = await ask("/only.js", ["Accept-Encoding: gzip"]);
        assert.equal(got.status, 404);
    });
});

// The tests' server (serveSite in the tests' own process, with the options
// the browser tests pass): each option as web/server/serve.cjs describes it.
describe("the tests' server and its options", () => {
    const {serveSite} = require("../../web/server/serve.cjs");
    let fixture;
    let server;
    let port;
    const served = [];
    let refused = null;
    before(async () => {
        fixture = fixtureSite();
        server = await serveSite(fixture.site, 0, {
            served: (name, bytes) => served.push([name, bytes]),
            refused: (name) => {
                if (name === "/planted-throw")
                    throw new Error("planted in the test");
                return name === refused?.name && refused.answer;
            },
            preload: (query) => query.get("preload") === "1" ? "window.preloaded = 1;" : null,
        });
        port = server.address().port;
    });
    after(async () => {
        await new Promise((resolve) => server?.close(resolve));
        fixture?.remove();
    });

    test("preload puts its script first in a page's head, the page still HTML, with no validators", async () => {
        const got = (await get(port, "/page.html?preload=1")).responses[0];
        const page = fixture.files["page.html"];
        assert.equal(got?.status, 200);
        assert.equal(got.headers["content-type"], "text/html; charset=utf-8");
        assert.equal(String(got.body), page.replace("<head>", "<head><script>window.preloaded = 1;</script>"));
        assert.equal(got.headers.etag, undefined);
        const plain = (await get(port, "/page.html?preload=2")).responses[0];
        assert.equal(String(plain.body), page, "a query the option gives no script for");
    });

    test("refused ends a request unanswered, or answers in place of the file", async () => {
        refused = {name: "/a.txt", answer: true};
        const cut = await get(port, "/a.txt");
        refused = {name: "/a.txt", answer: {status: 500, type: "text/plain", body: "planted"}};
        const planted = await get(port, "/a.txt");
        refused = null;
        const after = await get(port, "/a.txt");
        assert.deepEqual([cut.how, cut.received.length], ["closed", 0]);
        assert.deepEqual([planted.responses[0]?.status, String(planted.responses[0]?.body)], [500, "planted"]);
        assert.equal(after.responses[0]?.status, 200);
    });

    test("an option that throws ends that request's connection alone", async () => {
        const thrown = await get(port, "/planted-throw");
        const after = await get(port, "/a.txt");
        assert.deepEqual([thrown.how, thrown.received.length], ["closed", 0]);
        assert.equal(after.responses[0]?.status, 200);
    });

    test("served hears each file answered with its size on disk, a 304 and a compressed copy too", async () => {
        served.length = 0;
        const first = await get(port, "/sub/b.css");
        await get(port, "/sub/b.css", {fields: [`If-None-Match: ${first.responses[0].headers.etag}`]});
        await get(port, "/missing");
        fs.writeFileSync(path.join(fixture.site, "sub", "b.css.gz"), zlib.gzipSync(fixture.files["sub/b.css"]));
        const copy = await get(port, "/sub/b.css", {fields: ["Accept-Encoding: gzip"]});
        assert.equal(copy.responses[0]?.headers["content-encoding"], "gzip");
        await get(port, "/page");
        const size = fixture.files["sub/b.css"].length;
        assert.deepEqual(served, [["/sub/b.css", size], ["/sub/b.css", size], ["/sub/b.css", size],
                                  ["/page.html", fixture.files["page.html"].length]]);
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
            assert.equal(got.responses[0]?.status, 200, `${name}: ${got.how}`);
            assert.ok(got.responses[0].body.equals(bytes),
                      `${name}: ${got.responses[0].body.length} bytes sent, ${bytes.length} on disk, not the same`);
            const head = await get(server.port, name, {method: "HEAD"});
            assert.equal(head.responses[0]?.headers["content-length"], String(bytes.length), `HEAD ${name}`);
        }
    });

    test("sends each page, script, style and module compressed to a browser that takes it, " +
         "the copies the file's bytes, and carries SERVING.txt", async () => {
        assert.ok(fs.existsSync(path.join(builtSite, "SERVING.txt")), `no SERVING.txt in ${builtSite} (scripts/web)`);
        // Each such file, but one too small to be made smaller.
        const files = filesOf(builtSite).filter((f) => /\.(html|js|css|wasm)$/.test(f) &&
                                                    zlib.gzipSync(fs.readFileSync(f)).length < fs.statSync(f).size);
        assert.ok(files.length >= 8, `only ${files.length} files to compress in ${builtSite}`);
        const wrong = [];
        for (const file of files) {
            const name = "/" + path.relative(builtSite, file).split(path.sep).map(encodeURIComponent).join("/");
            const bytes = fs.readFileSync(file);
            for (const [coding, decompress] of [["gzip", zlib.gunzipSync], ["br", zlib.brotliDecompressSync]]) {
                const got = (await get(server.port, name, {fields: [`Accept-Encoding: ${coding}`]})).responses[0];
                if (got?.headers["content-encoding"] !== coding || !decompress(got.body).equals(bytes))
                    wrong.push(`${name} with ${coding}: ${got?.status}, coded ${got?.headers["content-encoding"]}`);
            }
        }
        assert.deepEqual(wrong, [], "a file sent uncompressed, or a copy that is not the file (web/server/compress-site.cjs, " +
                         "run by scripts/web)");
    });

    test("the site's tarball carries SERVING.txt and every compressed copy the site has", () => {
        const version = fs.readFileSync(path.join(builtSite, "..", "site-version"), "utf8").trim();
        const tarball = path.join(builtSite, "..", `snapshot-viewers-web-${version}.tar.gz`);
        const members = new Set(execFileSync("tar", ["-tzf", tarball], {encoding: "utf8"}).split("\n")
            .map((m) => m.replace(/^[^/]+\//, "")));
        const wanted = ["SERVING.txt", ...filesOf(builtSite).map((f) => path.relative(builtSite, f).split(path.sep).join("/"))
            .filter((f) => /\.(gz|br)$/.test(f))];
        assert.ok(wanted.length >= 9, `only ${wanted.length - 1} compressed copies in ${builtSite} (scripts/web)`);
        assert.deepEqual(wanted.filter((f) => !members.has(f)), [], `missing from ${tarball} (scripts/web packs the site)`);
    });

    test("does not honour the tests' options: a page asked for with ?preload= is the page as built", async () => {
        for (const page of ["index.html", ...programs.map((p) => `${p}.html`)]) {
            const bytes = fs.readFileSync(path.join(builtSite, page));
            for (const query of ["?preload=1", "?preload=0&x=1"]) {
                const got = await get(server.port, `/${page}${query}`);
                assert.ok(got.responses[0]?.status === 200 && got.responses[0].body.equals(bytes),
                          `/${page}${query}: not the file as built (${got.responses[0]?.body.length} bytes, ` +
                          `${bytes.length} on disk)`);
            }
        }
    });
});
