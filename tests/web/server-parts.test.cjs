// The server's pure parts, with answers worked out from HTTP/1.1's message
// syntax: how a request head is read (web/server/request-head.cjs), when a
// conditional GET is 304 (web/server/site-files.cjs), and the command's arguments
// (web/server/serve-command.cjs).
"use strict";
const assert = require("node:assert/strict");
const {test} = require("node:test");
const {readHead, maxHeadBytes} = require("../../web/server/request-head.cjs");
const {notModified, fileFor} = require("../../web/server/site-files.cjs");
const {parse} = require("../../web/server/serve-command.cjs");

const head = (lines) => Buffer.from(lines.join("\r\n") + "\r\n\r\n", "latin1");
const h11 = (...fields) => head(["GET / HTTP/1.1", "Host: x", ...fields]);

test("a request head is read, refused with its status, or waited for", () => {
    // bytes; the status (a number), null while incomplete, or what is read
    const cases = [
        ["HTTP/1.1 with Host", h11(), {method: "GET", target: "/", minor: 1, persistent: true, bodyLength: 0}],
        ["HTTP/1.0, no Host", head(["GET /a HTTP/1.0"]), {method: "GET", target: "/a", minor: 0, persistent: false}],
        ["HTTP/1.0 keep-alive", head(["GET / HTTP/1.0", "Connection: Keep-Alive"]), {persistent: true}],
        ["HTTP/1.1 close", h11("Connection: foo, close"), {persistent: false}],
        ["empty lines before it", Buffer.concat([Buffer.from("\r\n\r\n"), h11()]), {method: "GET"}],
        ["a body length", h11("Content-Length: 12"), {bodyLength: 12}],
        ["a repeated equal length", h11("Content-Length: 3", "Content-Length: 3"), {bodyLength: 3}],
        ["spaces around a value", h11("X-A:   b  "), {method: "GET"}],
        ["a bracketed IPv6 host", head(["GET / HTTP/1.1", "Host: [::1]:8080"]), {method: "GET"}],
        ["half a head", Buffer.from("GET / HTTP/1.1\r\nHost: x\r\n"), null],
        ["a CR last, its LF to come", Buffer.from("GET / HTTP/1.1\r"), null],
        ["HTTP/1.1 with no Host", head(["GET / HTTP/1.1"]), 400],
        ["two Host fields", h11("Host: y"), 400],
        ["a Host with a slash", head(["GET / HTTP/1.1", "Host: ../"]), 400],
        ["a bare LF, head not ended", Buffer.from("GET / HTTP/1.1\nHost: x"), 400],
        ["a bare CR", Buffer.from("GET / HTTP/1.1\rHost: x"), 400],
        ["two spaces", head(["GET  / HTTP/1.1", "Host: x"]), 400],
        ["a method that is no token", head(["G(T / HTTP/1.1", "Host: x"]), 400],
        ["a NUL in the target", head(["GET /\0 HTTP/1.1", "Host: x"]), 400],
        ["a byte over 127 in the target", head(["GET /\u00e9 HTTP/1.1", "Host: x"]), 400],
        ["a lower-case version", head(["GET / http/1.1", "Host: x"]), 400],
        ["HTTP/2.0", head(["GET / HTTP/2.0", "Host: x"]), 505],
        ["HTTP/0.9", head(["GET / HTTP/0.9"]), 505],
        ["a folded line", h11("X-A: b", " c"), 400],
        ["a space before the colon", h11("X-A : b"), 400],
        ["an empty name", h11(": b"), 400],
        ["a NUL in a value", h11("X-A: a\0b"), 400],
        ["two lengths that differ", h11("Content-Length: 5", "Content-Length: 6"), 400],
        ["a negative length", h11("Content-Length: -1"), 400],
        ["a chunked body", h11("Transfer-Encoding: chunked"), 501],
        ["chunked and a length", h11("Transfer-Encoding: chunked", "Content-Length: 3"), 400],
        ["101 fields", h11(...Array.from({length: 100}, (_, i) => `X-${i}: v`)), 431],
        ["a head one byte over the limit",
         h11(`X-A: ${"a".repeat(maxHeadBytes - h11("X-A: ").length + 1)}`), 431],
        ["unended, over the limit", Buffer.alloc(maxHeadBytes + 1, "a"), 431],
    ];
    const wrong = [];
    for (const [what, bytes, want] of cases) {
        const got = readHead(bytes);
        const ok = want === null ? got === null
            : typeof want === "number" ? got?.status === want
            : got && !got.status && Object.entries(want).every(([k, v]) => got[k] === v);
        if (!ok)
            wrong.push(`${what}: expected ${JSON.stringify(want)}, got ${JSON.stringify(got, (k, v) => v instanceof Map ? [...v] : v)}`);
    }
    assert.deepEqual(wrong, []);
});

test("a head's length counts its bytes and the empty lines before it, not what follows", () => {
    const one = h11();
    const read = readHead(Buffer.concat([Buffer.from("\r\n"), one, Buffer.from("GET /next")]));
    assert.equal(read.length, one.length + 2);
    assert.deepEqual(read.fields.get("host"), ["x"]);
});

test("a conditional GET is 304 when the file's validators match it", () => {
    const valid = {"ETag": '"1-2-3"', "Last-Modified": "Sat, 26 Dec 2026 07:00:00 GMT"};
    const fields = (entries) => new Map(entries.map(([k, v]) => [k, [v]]));
    const cases = [
        [[], false],
        [[["if-none-match", '"1-2-3"']], true],
        [[["if-none-match", 'W/"1-2-3"']], true],
        [[["if-none-match", '"x", "1-2-3"']], true],
        [[["if-none-match", "*"]], true],
        [[["if-none-match", '"1-2-4"']], false],
        [[["if-modified-since", "Sat, 26 Dec 2026 07:00:00 GMT"]], true],
        [[["if-modified-since", "Sat, 26 Dec 2026 06:59:59 GMT"]], false],
        [[["if-modified-since", "Sun, 27 Dec 2026 00:00:00 GMT"]], true],
        [[["if-modified-since", "yesterday"]], false],
        // If-None-Match decides alone when present.
        [[["if-none-match", '"x"'], ["if-modified-since", "Sun, 27 Dec 2026 00:00:00 GMT"]], false],
    ];
    for (const [entries, want] of cases)
        assert.equal(notModified(fields(entries), valid), want, JSON.stringify(entries));
});

test("a target names a file of the site, or is 400 or 403", () => {
    const cases = [
        ["/a/b.txt", "/a/b.txt"], ["/", "/index.html"], ["/%2e%2e/x", "/x"], ["http://h/a", "/a"],
        ["/..%2fx", 403], ["/%zz", 400], ["/%00", 400], ["*", 400], ["x", 400],
    ];
    for (const [target, want] of cases) {
        const got = fileFor("/site", target);
        assert.equal(typeof want === "number" ? got.status : got.name, want, target);
    }
});

test("the command's arguments: site, port and --lan, or the problem named", () => {
    const cases = [
        [["s"], {root: "s", port: 8080, lan: false, problem: null}],
        [["s", "9000", "--lan"], {root: "s", port: 9000, lan: true, problem: null}],
        [["--lan", "s"], {root: "s", port: 8080, lan: true, problem: null}],
        [["--check-port", "80"], {check: true, port: 80, problem: null}],
        [["s", "x"], {problem: '"x" is not a port (0 to 65535)'}],
        [["s", "65536"], {problem: '"65536" is not a port (0 to 65535)'}],
        [["s", "-v"], {problem: "unknown option -v"}],
        [["s", "1", "2"], {problem: "a site's folder and at most a port are taken"}],
        [["--check-port"], {problem: "--check-port takes a port"}],
    ];
    for (const [args, want] of cases) {
        const got = parse(args);
        assert.deepEqual(Object.fromEntries(Object.keys(want).map((k) => [k, got[k]])), want, args.join(" "));
    }
});
