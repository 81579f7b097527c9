// The fuzz cases of the server's test: requests made of mostly well-formed
// parts, and for each case the answers its well-formed requests must get,
// worked out from HTTP and the fixture site (server-client.cjs), not from
// the server's code.
"use strict";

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
    // From a pair of lists [well formed, malformed]: which, and one of it.
    const part = ([good, bad], odds) => {
        const ok = next() >= odds;
        return {ok, value: pick(ok ? good : bad)};
    };
    return {next, pick, int, part};
}

const methods = [["GET", "HEAD"], ["POST", "PUT", "DELETE", "OPTIONS", "TRACE", "PATCH", "CONNECT", "PRI", "get",
                                   "GeT", "G ET", "GET\0", "G\u00c9T", "", "M".repeat(3000), "BREW"]];

// Each target and its answer to a well-formed GET: a file of the fixture
// site (200), a status, or "ends": a request line HTTP does not allow,
// answered 400 (431 when over the head's 16 KB) and the connection closed.
// The URL is read as WHATWG's parser reads it: dot segments, %2e among
// them, are resolved first, then the path decoded (UTF-8), and a decoded
// path that leaves the site is 403; links are followed, into the site only.
const targets = [
    // Traversal, in every spelling: encoded, doubly encoded, backslashed,
    // overlong UTF-8, through the links out of the site, and deep.
    ["/../secret.txt", 404], ["/..%2fsecret.txt", 403], ["/..%2Fsecret.txt", 403], ["/%2e%2e/secret.txt", 404],
    ["/%2E%2E%2Fsecret.txt", 403], ["/.%2e/secret.txt", 404], ["/%2e./secret.txt", 404],
    ["/..%5csecret.txt", 404], ["/..\\secret.txt", 404], ["/sub/..%2f..%2fsecret.txt", 403],
    ["/%252e%252e%252fsecret.txt", 404], ["/sub/../../secret.txt", 404], ["/sub/%2e%2e/%2e%2e/secret.txt", 404],
    ["//../secret.txt", 404], ["/./../secret.txt", 404], ["/%c0%ae%c0%ae/secret.txt", 400],
    ["/..%c0%afsecret.txt", 400], ["/..%u2216secret.txt", 400], ["/..%e2%88%95secret.txt", 404],
    ["/out.txt", 404], ["/up/secret.txt", 404], ["/up/site/a.txt", "a.txt"], ["/up", 404], ["/up/", 404],
    [`/${"../".repeat(300)}secret.txt`, 404], [`/${"..%2f".repeat(300)}etc/passwd`, 403],
    ["/%2e%2e%2f%2e%2e%2fetc%2fpasswd", 403], ["/sub/.%2e/.%2e/secret.txt", 404],
    ["/sub%2f..%2f..%2fsecret.txt", 403], ["/...", 404], ["/....//secret.txt", 404],
    // Bad percent-encoding and NUL bytes.
    ["/%E0%A4%A", 400], ["/%", 400], ["/%%", 400], ["/%zz", 400], ["/%e0", 400], ["/%ff%fe", 400],
    ["/a.txt%", 400], ["/%%32%65", 400], ["/%u0041", 400], ["/%c3%28", 400], ["/a.txt%00", 400], ["/%00", 400],
    ["/a.txt%00.html", 400], ["/a.txt\0", "ends"], ["/\0../secret.txt", "ends"], ["/sub%00/b.css", 400],
    // Absolute and authority forms, and other targets that are no path.
    ["http://127.0.0.1/a.txt", "a.txt"], ["http://evil.example/../secret.txt", 404],
    ["http://127.0.0.1:1/%2e%2e/secret.txt", 404], ["HTTP://127.0.0.1/sub/b.css", "sub/b.css"],
    ["https://x/", "index.html"], ["file:///etc/passwd", 400], ["ftp://x/a.txt", 400], ["http://[::1/", 400],
    ["http://a b/", "ends"], ["http://127.0.0.1/%E0%A4%A", 400], ["127.0.0.1:80", 400], ["*", 400], ["", "ends"],
    ["a.txt", 400], ["?", 400], ["#", 400], ["%2fa.txt", 400],
    // The tests' options, asked for by a request.
    ["/?preload=1", "index.html"], ["/page.html?preload=1", "page.html"], ["/page.html?preload=%00", "page.html"],
    ["/index.html#frag", "index.html"],
    // Long, odd and good names.
    [`/${"a".repeat(9000)}`, 404], [`/${"%41".repeat(30000)}`, "ends"], ["/\u00e9", "ends"], ["/\xff\xfe", "ends"],
    ["/ space", "ends"], ["/tab\there", "ends"], ["/a.txt", "a.txt"], ["/sub/b.css", "sub/b.css"],
    ["/space%20name.txt", "space name.txt"], ["/", "index.html"], ["/sub/", 404], ["/sub", 404],
    ["/missing", 404], ["/index.html", "index.html"],
];
const versions = [["HTTP/1.1", "HTTP/1.0"], ["HTTP/2.0", "HTTP/0.9", "HTTP/1.1x", "", "HTTP/1.1 x", "http/1.1",
                                           "HTTP/9.9", "HTTP/1.1\0"]];
// Fields a well-formed request may carry, none changing its answer but
// If-None-Match: * (a file becomes 304, HTTP's "any current
// representation") and Connection: keep-alive (HTTP/1.0 stays open). A
// Range may be ignored, and is; so may Upgrade. The malformed: a bad name or
// value, no Host, two, or one that is no host, folded lines, and bodies
// whose length is not plain.
const fieldSets = [[
    ["Host: 127.0.0.1"], ["Host: 127.0.0.1", "Connection: keep-alive"],
    ["Host: 127.0.0.1", "Range: bytes=0-3"], ["Host: 127.0.0.1", "Range: bytes=99999999-"],
    ["Host: 127.0.0.1", "If-None-Match: *"], ["Host: 127.0.0.1", "Expect: 100-continue"],
    ["Host: 127.0.0.1", "Upgrade: websocket", "Connection: Upgrade"],
], [["Host: 127.0.0.1", "\u00e9: \u00ff"], [], ["Host: a", "Host: b"], ["Host: ../../"],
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

// The answer a well-formed request must get: {status, file (for a 200), ends}.
function answerOf(method, target, fields, version) {
    const [, answer] = targets.find(([t]) => t === target);
    const ends = answer === "ends";
    const status = ends ? (target.length > 16 * 1024 ? 431 : 400) : typeof answer === "string" ? 200 : answer;
    const file = status === 200 ? answer : null;
    const kept = version === "HTTP/1.1" || fields.includes("Connection: keep-alive");
    if (file && fields.includes("If-None-Match: *"))
        return {method, status: 304, file: null, ends: !kept};
    return {method, status, file, ends: ends || !kept};
}

// Case i of the seed: its description, its bytes in the pieces they are
// sent in, whether the client then half-closes, and what must be answered:
// expected, the answers of the well-formed requests before the first that
// is not (or is cut short), in order; then "close" (the server closes after
// them), "open" (nothing more is sent) or "any" (what follows is not judged
// but for what it leaks).
function makeCase(random, i, seed) {
    const {next, int, part} = random;
    let bytes;
    let what;
    let requests = [];  // [{end, answer}] of the well-formed ones, in order
    if (next() < 0.08) {
        bytes = Buffer.from(Array.from({length: 1 + int(3000)}, () => int(256)));
        what = `${bytes.length} random bytes`;
    } else {
        const method = part(methods, 0.15);
        const target = random.pick(targets)[0];
        const version = part(versions, 0.1);
        const fields = part(fieldSets, 0.15);
        const body = part(bodies, 0.1);
        const eol = part(lineEnds, 0.05);
        const head = [`${method.value} ${target}${version.value ? ` ${version.value}` : ""}`, ...fields.value]
            .join(eol.value) + eol.value + eol.value;
        let text = head + body.value;
        const copies = next() < 0.1 ? 2 : 1;  // two requests in one write
        text = text.repeat(copies);
        if (method.ok && version.ok && fields.ok && eol.ok) {
            const answer = answerOf(method.value, target, fields.value, version.value);
            // The second copy is read only after a whole first one, body and all.
            const count = body.ok ? copies : 1;
            requests = Array.from({length: count}, (_, k) => ({end: k * (head.length + body.value.length) + head.length,
                                                               answer}));
        }
        bytes = Buffer.from(text, "latin1");
        what = JSON.stringify(text.length > 200 ? `${text.slice(0, 160)}…(${text.length} bytes)` : text);
    }
    if (next() < 0.2) {
        const cut = int(bytes.length);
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
    // The answers due: whole requests, up to the first that ends the connection.
    const expected = [];
    for (const r of requests) {
        if (r.end > bytes.length)
            break;
        expected.push(r.answer);
        if (r.answer.ends)
            break;
    }
    const all = expected.length > 0 && expected.length === requests.length && requests.at(-1).end === bytes.length;
    const then = expected.at(-1)?.ends || (all && halfClose) ? "close" : all ? "open" : "any";
    return {what: `case ${i} of seed ${seed}: ${what}${halfClose ? ", then half-closed" : ""}`,
            pieces, halfClose, expected, then};
}

module.exports = {generator, makeCase, targets};
