// Reads one HTTP/1.x request head from the bytes a connection has received,
// strictly (CRLF lines, single spaces, token names), for web/server/serve.cjs.
"use strict";

// A head may take this many bytes, CRLFs and the empty lines before it
// included, and this many fields.
const maxHeadBytes = 16 * 1024;
const maxFields = 100;

const CR = 13;
const LF = 10;
const tokenChars = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
const targetChars = /^[\x21-\x7e]+$/;
// Visible ASCII, spaces, tabs and the bytes above 127 that old clients send.
const valueChars = /^[\t\x20-\x7e\x80-\xff]*$/;
// A host name, an IPv4 address or a bracketed IPv6 one, and an optional port.
const hostForm = /^(?:(?:[A-Za-z0-9\-._~!$&'()*+,;=]|%[0-9A-Fa-f]{2})*|\[[0-9A-Fa-f:.]+\])(?::[0-9]*)?$/;

const refused = (status, reason) => ({status, reason});

// Finds the end of a request's head in a connection's bytes, each byte
// looked at once however the bytes arrive: scan() is given the unread bytes
// (the request's first at 0) each time more have come, and goes on where it
// stopped. Empty lines before the request are skipped, as HTTP allows, but
// counted toward maxHeadBytes like every other byte.
class HeadScanner {
    constructor() {
        this.reset();
    }

    // For the next request, whose first byte is then at 0.
    reset() {
        this.at = 0;          // bytes looked at
        this.lineStart = 0;   // where the current line began
        this.blank = true;    // only empty lines so far
        this.start = 0;       // where the request line begins
    }

    // null while the head is not all there; {status, reason} as soon as the
    // bytes break the line rules (400) or pass the limit (431); else
    // {start, end}: the request line's first byte and the byte after the
    // head's empty line.
    scan(bytes) {
        for (let i = this.at; i < bytes.length; ++i) {
            if (i >= maxHeadBytes)
                return refused(431, `the request's head is over ${maxHeadBytes} bytes`);
            const b = bytes[i];
            if (b === LF) {
                if (i === 0 || bytes[i - 1] !== CR)
                    return refused(400, "a line of the head ends in LF alone, not CR LF");
                if (this.blank) {
                    this.start = this.lineStart = i + 1;
                } else if (i - 1 === this.lineStart) {
                    this.at = i + 1;
                    return {start: this.start, end: i + 1};
                } else {
                    this.lineStart = i + 1;
                }
            } else if (i > 0 && bytes[i - 1] === CR) {
                return refused(400, "a CR in the head is not followed by LF");
            } else if (b !== CR) {
                this.blank = false;
            }
        }
        this.at = bytes.length;
        return null;
    }
}

// The head in bytes from start to end (as HeadScanner found them): {status,
// reason} for one that is refused (400, 431, 501, 505), else {method,
// target, minor, fields, bodyLength, persistent, length} where fields maps
// a lower-case name to its values, persistent says whether the connection
// stays open after the answer, and length is end.
function parseHead(bytes, start, end) {
    const lines = bytes.toString("latin1", start, end - 4).split("\r\n");
    const parts = lines[0].split(" ");
    if (parts.length !== 3 || !tokenChars.test(parts[0]) || !targetChars.test(parts[1]))
        return refused(400, "the request line is not a method, a target and a version, with one space between");
    const [method, target, version] = parts;
    const v = /^HTTP\/([0-9])\.([0-9])$/.exec(version);
    if (!v)
        return refused(400, "the request line's version is not HTTP/1.0 or HTTP/1.1");
    if (v[1] !== "1" || v[2] > "1")
        return refused(505, `HTTP/${v[1]}.${v[2]} is not served, HTTP/1.0 and HTTP/1.1 are`);
    if (lines.length - 1 > maxFields)
        return refused(431, `the request has over ${maxFields} header fields`);
    const fields = new Map();
    for (const line of lines.slice(1)) {
        const colon = line.indexOf(":");
        const name = line.slice(0, colon);
        const value = line.slice(colon + 1).replace(/^[ \t]+|[ \t]+$/g, "");
        // A line begun with a space or tab (an old folded line) has no token
        // before its colon, so it is refused here as well.
        if (colon <= 0 || !tokenChars.test(name) || !valueChars.test(value))
            return refused(400, "a header field is not a name, a colon and a value");
        const key = name.toLowerCase();
        fields.set(key, [...(fields.get(key) ?? []), value]);
    }
    const hosts = fields.get("host") ?? [];
    if (hosts.length > 1)
        return refused(400, "the request has more than one Host field");
    if (v[2] === "1" && hosts.length === 0)
        return refused(400, "an HTTP/1.1 request has no Host field");
    if (!hosts.every((h) => hostForm.test(h)))
        return refused(400, "the Host field is not a host and port");
    const lengths = fields.get("content-length") ?? [];
    if (fields.has("transfer-encoding")) {
        return lengths.length ? refused(400, "the request has both Transfer-Encoding and Content-Length")
            : refused(501, "a body sent with a Transfer-Encoding is not read: give its Content-Length");
    }
    if (!lengths.every((l) => /^[0-9]{1,15}$/.test(l) && Number(l) === Number(lengths[0])))
        return refused(400, "the Content-Length is not one plain number");
    const options = (fields.get("connection") ?? []).join(",").toLowerCase().split(",").map((o) => o.trim());
    const persistent = !options.includes("close") && (v[2] === "1" || options.includes("keep-alive"));
    return {method, target, minor: Number(v[2]), fields, bodyLength: Number(lengths[0] ?? 0), persistent,
            length: end};
}

// The head at the start of bytes, all at once: null while it is not all
// there, else what parseHead gives (or the scanner's refusal).
function readHead(bytes) {
    const found = new HeadScanner().scan(bytes);
    return found && !found.status ? parseHead(bytes, found.start, found.end) : found;
}

module.exports = {HeadScanner, parseHead, readHead, maxHeadBytes, maxFields};
