// The site's server as a user runs it (node web/serve.cjs SITE PORT, what
// scripts/web --serve starts), against hostile requests: a fixed set of
// generated cases, each well-formed request in them answered as HTTP and
// the fixture site say, in order, and the server still serving after each
// with nothing sent from outside the site; a table of single requests; and
// every file of the built site sent as it is on disk, with none of the
// tests' options (web/serve.cjs's serveSite) reachable from a request.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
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
    // a file of the site, or the status that refuses it.
    const answers = [
        ["GET /a.txt", 200], ["HEAD /a.txt", 200], ["GET /space%20name.txt", 200], ["GET /", 200],
        ["GET http://127.0.0.1/a.txt", 200], ["GET /up/site/a.txt", 200],
        ["GET /%E0%A4%A", 400], ["GET /%00", 400], ["GET /a.txt%00.html", 400], ["GET *", 400],
        ["GET /..%2fsecret.txt", 403], ["GET /sub/..%2f..%2fsecret.txt", 403],
        ["GET /../secret.txt", 404], ["GET /out.txt", 404], ["GET /up/secret.txt", 404], ["GET /sub", 404],
        ["POST /a.txt", 405], ["DELETE /a.txt", 405], ["OPTIONS *", 405],
    ];
    for (const [request, status] of answers) {
        test(`${request} is answered ${status}`, async () => {
            const [method, target] = request.split(" ");
            const result = await get(server.port, target, {method});
            assert.equal(result.responses[0]?.status, status,
                         `${request}: ${result.how}, ${result.received.subarray(0, 80)} (expected in this table)`);
            assert.equal(leak(result), null);
            if (status === 405)
                assert.equal(result.responses[0].headers.allow, "GET, HEAD");
        });
    }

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

// The tests' server (serveSite in the tests' own process, with the options
// the browser tests pass): each option as web/serve.cjs describes it.
describe("the tests' server and its options", () => {
    const {serveSite} = require("../../web/serve.cjs");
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

    test("served hears each file answered with its size on disk, a 304 too", async () => {
        served.length = 0;
        const first = await get(port, "/sub/b.css");
        await get(port, "/sub/b.css", {fields: [`If-None-Match: ${first.responses[0].headers.etag}`]});
        await get(port, "/missing");
        const size = fixture.files["sub/b.css"].length;
        assert.deepEqual(served, [["/sub/b.css", size], ["/sub/b.css", size]]);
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
