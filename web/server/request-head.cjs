// Reads one HTTP/1.x request head from the bytes a connection has received,
// strictly (CRLF lines, single spaces, token names), for web/server/serve.cjs.
"use strict";

// A head may take this many bytes, CRLFs included, and this many fields.
const maxHeadBytes = 16 * 1024;
const maxFields = 100;

const tokenChars = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
const targetChars = /^[\x21-\x7e]+$/;
// Visible ASCII, spaces, tabs and the bytes above 127 that old clients send.
const valueChars = /^[\t\x20-\x7e\x80-\xff]*$/;
// A host name, an IPv4 address or a bracketed IPv6 one, and an optional port.
const hostForm = /^(?:(?:[A-Za-z0-9\-._~!$&'()*+,;=]|%[0-9A-Fa-f]{2})*|\[[0-9A-Fa-f:.]+\])(?::[0-9]*)?$/;

// Whether the bytes so far already break the line rules: a LF with no CR
// before it, or a CR followed by anything but LF.
function badLineEnd(bytes, end) {
    for (let i = bytes.indexOf(10); i >= 0 && i < end; i = bytes.indexOf(10, i + 1)) {
        if (i === 0 || bytes[i - 1] !== 13)
            return true;
    }
    for (let i = bytes.indexOf(13); i >= 0 && i < end; i = bytes.indexOf(13, i + 1)) {
        if (i + 1 < bytes.length && bytes[i + 1] !== 10)
            return true;
    }
    return false;
}

// The head at the start of bytes (empty lines before it skipped): null while
// it is not all there, {status} for one that is refused (400, 431, 501,
// 505), else {method, target, minor, fields, bodyLength, persistent, length}
// where fields maps a lower-case name to its values, persistent says whether
// the connection stays open after the answer, and length counts the bytes
// the head took.
function readHead(bytes) {
    let start = 0;
    while (bytes[start] === 13 && bytes[start + 1] === 10)
        start += 2;
    const end = bytes.indexOf("\r\n\r\n", start, "latin1");
    const stop = end < 0 ? bytes.length : end;
    if (badLineEnd(bytes.subarray(start), stop - start))
        return {status: 400};
    if ((end < 0 ? bytes.length : end + 4) - start > maxHeadBytes)
        return {status: 431};
    if (end < 0)
        return null;
    const lines = bytes.toString("latin1", start, end).split("\r\n");
    const parts = lines[0].split(" ");
    if (parts.length !== 3 || !tokenChars.test(parts[0]) || !targetChars.test(parts[1]))
        return {status: 400};
    const [method, target, version] = parts;
    const v = /^HTTP\/([0-9])\.([0-9])$/.exec(version);
    if (!v)
        return {status: 400};
    if (v[1] !== "1" || v[2] > "1")
        return {status: 505};
    if (lines.length - 1 > maxFields)
        return {status: 431};
    const fields = new Map();
    for (const line of lines.slice(1)) {
        const colon = line.indexOf(":");
        const name = line.slice(0, colon);
        const value = line.slice(colon + 1).replace(/^[ \t]+|[ \t]+$/g, "");
        // A line begun with a space or tab (an old folded line) has no token
        // before its colon, so it is refused here as well.
        if (colon <= 0 || !tokenChars.test(name) || !valueChars.test(value))
            return {status: 400};
        const key = name.toLowerCase();
        fields.set(key, [...(fields.get(key) ?? []), value]);
    }
    const hosts = fields.get("host") ?? [];
    if (hosts.length > 1 || (v[2] === "1" && hosts.length === 0) || !hosts.every((h) => hostForm.test(h)))
        return {status: 400};
    const lengths = fields.get("content-length") ?? [];
    if (fields.has("transfer-encoding"))
        return {status: lengths.length ? 400 : 501};
    if (!lengths.every((l) => /^[0-9]{1,15}$/.test(l) && Number(l) === Number(lengths[0])))
        return {status: 400};
    const options = (fields.get("connection") ?? []).join(",").toLowerCase().split(",").map((o) => o.trim());
    const persistent = !options.includes("close") && (v[2] === "1" || options.includes("keep-alive"));
    return {method, target, minor: Number(v[2]), fields, bodyLength: Number(lengths[0] ?? 0), persistent,
            length: end + 4};
}

module.exports = {readHead, maxHeadBytes, maxFields};
