// The server's pure parts, with answers worked out from HTTP/1.1's message
// syntax: how a request head is read (web/server/request-head.cjs), when a
// conditional GET is 304, what an HTTP date is and which compressed copy a
// client takes (web/server/site-files.cjs), and the command's arguments
// (web/server/serve-command.cjs).
"use strict";
const assert = require("node:assert/strict");
const {test} = require("node:test");
const {HeadScanner, readHead, maxHeadBytes} = require("../../web/server/request-head.cjs");
const {notModified, fileFor, httpDate, codingsTaken} = require("../../web/server/site-files.cjs");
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
        ["empty lines alone, over the limit", Buffer.from("\r\n".repeat(maxHeadBytes / 2 + 1)), 431],
        ["empty lines and a head, over the limit together",
         Buffer.concat([Buffer.from("\r\n".repeat(maxHeadBytes / 4)), h11(`X-A: ${"a".repeat(maxHeadBytes / 2)}`)]), 431],
        ["empty lines alone, within the limit", Buffer.from("\r\n".repeat(maxHeadBytes / 2)), null],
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

test("a head read as its bytes come, in pieces of any size, is read as it is all at once", () => {
    const heads = [
        Buffer.concat([Buffer.from("\r\n\r\n"), h11("X-A: b"), Buffer.from("GET /next")]),
        Buffer.from("GET / HTTP/1.1\r\nHost: x\nX: y\r\n\r\n"),
        Buffer.from("\r\n".repeat(maxHeadBytes / 2 + 10)),
        h11("Host: y"),
    ];
    const wrong = [];
    for (const bytes of heads) {
        const whole = JSON.stringify(new HeadScanner().scan(bytes));
        for (const size of [1, 2, 3, 7, 1000]) {
            const scanner = new HeadScanner();
            let got = null;
            for (let end = Math.min(size, bytes.length); !got; end = Math.min(end + size, bytes.length)) {
                got = scanner.scan(bytes.subarray(0, end));
                if (end === bytes.length)
                    break;
            }
            if (JSON.stringify(got) !== whole)
                wrong.push(`${JSON.stringify(String(bytes).slice(0, 40))} in pieces of ${size}: ${JSON.stringify(got)}, ` +
                           `all at once ${whole}`);
        }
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
        // Text that a lenient parser reads as a date far ahead, but no HTTP date.
        [[["if-modified-since", "2100"]], false],
        [[["if-modified-since", "2100-01-01"]], false],
        [[["if-modified-since", "Sun, 27 Dec 2026 00:00:00 +0000"]], false],
        // HTTP's obsolete forms, the day after.
        [[["if-modified-since", "Sunday, 27-Dec-26 00:00:00 GMT"]], true],
        [[["if-modified-since", "Sun Dec 27 00:00:00 2026"]], true],
        // If-None-Match decides alone when present.
        [[["if-none-match", '"x"'], ["if-modified-since", "Sun, 27 Dec 2026 00:00:00 GMT"]], false],
    ];
    for (const [entries, want] of cases)
        assert.equal(notModified(fields(entries), valid), want, JSON.stringify(entries));
});

test("an HTTP date in each of its three forms is read, and nothing else", () => {
    // Times from the dates' own arithmetic: 6 Nov 1994 08:49:37 is 9 075 days
    // and 31 777 s after 1970 began; 1 Jan 1978 is 2 922 days.
    const now = Date.UTC(2027, 0, 2);
    const cases = [
        ["Sun, 06 Nov 1994 08:49:37 GMT", 784111777000],
        ["Sunday, 06-Nov-94 08:49:37 GMT", 784111777000],
        ["Sun Nov  6 08:49:37 1994", 784111777000],
        ["Sun Nov 06 08:49:37 1994", 784111777000],
        ["Thu, 01 Jan 1970 00:00:00 GMT", 0],
        // A two-digit year over 50 years ahead of 2027 is the century before.
        ["Sunday, 01-Jan-78 00:00:00 GMT", 252460800000],
        ["Friday, 01-Jan-77 00:00:00 GMT", Date.UTC(2077, 0, 1)],
        ["2100", NaN], ["2100-01-01", NaN], ["2100-01-01T00:00:00Z", NaN], ["1994", NaN], ["", NaN],
        ["Sun, 06 Nov 1994 08:49:37 UTC", NaN], ["Sun, 06 Nov 1994 08:49:37", NaN],
        ["sun, 06 nov 1994 08:49:37 GMT", NaN], ["Sun,  06 Nov 1994 08:49:37 GMT", NaN],
        ["Sun, 6 Nov 1994 08:49:37 GMT", NaN], ["Sun, 31 Feb 1994 08:49:37 GMT", NaN],
        ["Sun, 06 Nov 1994 24:00:00 GMT", NaN], ["Sun, 06 Nov 1994 08:60:00 GMT", NaN],
        ["Sunday, 06-Nov-1994 08:49:37 GMT", NaN], ["Sun Nov 6 08:49:37 1994", NaN],
    ];
    const wrong = cases.filter(([text, want]) => !Object.is(httpDate(text, now), want))
        .map(([text, want]) => `${JSON.stringify(text)}: expected ${want}, got ${httpDate(text, now)}`);
    assert.deepEqual(wrong, []);
});

test("a client's Accept-Encoding takes the compressed copies it names, best first", () => {
    // The field's value (undefined: no field); the codings, in the order tried.
    const cases = [
        [undefined, []], ["", []], ["identity", []], ["gzip", ["gzip"]], ["x-gzip", ["gzip"]],
        ["gzip, deflate, br", ["br", "gzip"]], ["br;q=0.5, gzip", ["gzip", "br"]], ["GZIP;Q=0.8", ["gzip"]],
        ["gzip;q=0", []], ["gzip; q=0.000", []], ["gzip;q=2", []], ["gzip;q=0.0001", []],
        ["*", ["br", "gzip"]], ["*;q=0.1, gzip;q=0", ["br"]], ["deflate", []],
    ];
    for (const [value, want] of cases) {
        const fields = new Map(value === undefined ? [] : [["accept-encoding", [value]]]);
        assert.deepEqual(codingsTaken(fields), want, `Accept-Encoding: ${value}`);
    }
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
        [["--help"], {help: true, problem: null}],
        [["-h"], {help: true, problem: null}],
        [["s", "--help"], {help: false, problem: "--help is given alone"}],
    ];
    for (const [args, want] of cases) {
        const got = parse(args);
        assert.deepEqual(Object.fromEntries(Object.keys(want).map((k) => [k, got[k]])), want, args.join(" "));
    }
});
