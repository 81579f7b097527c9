// Which of the site's files a request names, how it is opened (regular files
// inside the site only), its compressed copies and its validators, for
// web/server/serve.cjs.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".txt": "text/plain; charset=utf-8",
    ".png": "image/png",
    ".gz": "application/gzip",
};
const typeOf = (file) => types[path.extname(file)] || "application/octet-stream";

// The site's file a request names, as a path under top with the parsed URL,
// or the status that refuses it and why ({status, reason}): 400 for a target
// that is no path (the authority form, "*") or decodes to no text or to a
// NUL, 403 for one that leaves the site. The absolute form (http://host/path) names its path. Dot
// segments are resolved by the URL parser (their %2e spellings too) and
// again after decoding (%2f).
function fileFor(top, target) {
    let url, name;
    try {
        if (target.startsWith("/"))
            url = new URL("http://127.0.0.1" + target);
        else if (/^https?:\/\//i.test(target))
            url = new URL(target);
        else
            return {status: 400, reason: "the target is not a path (nor an http URL)"};
        name = decodeURIComponent(url.pathname);
    } catch {
        return {status: 400, reason: "the target's path is not a URL's path of UTF-8 text"};
    }
    if (name.includes("\0"))
        return {status: 400, reason: "the target's path holds a NUL"};
    if (name.endsWith("/"))
        name += "index.html";
    const file = path.resolve(top, "." + name);
    if (file !== top && !file.startsWith(top + path.sep))
        return {status: 403, reason: "the target's path leads out of the site"};
    return {name, file, url};
}

// Out of file descriptors: the file is there, the server cannot open it now.
const busy = new Set(["EMFILE", "ENFILE"]);
const missing = (error) => ({status: error && busy.has(error.code) ? 503 : 404,
                             why: error && busy.has(error.code) ? "cannot be opened now: the server is out of file descriptors"
                                 : "is not in this site"});

// Where file leads, if, its links followed, it lies in the site (realTop,
// itself resolved) and is a regular file: {real, named} (named: its lstat,
// with bigint fields), or {status, why}: 404, or 503 when the server is out
// of descriptors. A FIFO, a device, a socket or a folder is 404.
function findInside(realTop, file, done) {
    fs.realpath(file, (error, real) => {
        if (error) {
            done(missing(error));
            return;
        }
        if (!real.startsWith(realTop + path.sep)) {
            done({status: 404, why: real === realTop ? "is a folder" : "leads out of the site"});
            return;
        }
        fs.lstat(real, {bigint: true}, (failed, named) => {
            if (failed)
                done(missing(failed));
            else if (!named.isFile())
                done({status: 404, why: named.isDirectory() ? "is a folder" : "is not a regular file"});
            else
                done({real, named});
        });
    });
}

// Where an open descriptor's file is, as the kernel opened it: every link on
// the way resolved as it was at the open, so a folder swapped for a link
// between the check of the name and the open shows here.
function openedPath(fd, done) {
    fs.readlink(`/proc/self/fd/${fd}`, done);
}

// Opens file if it lies in the site and is a regular file (findInside): the
// check made on the name before the open, and on the descriptor after it,
// which must be the same file at the same path (O_NONBLOCK, so that a FIFO
// swapped in between cannot hold the open; O_NOFOLLOW, so that the last part
// is no link). Calls back with {fd, stat} (stat with bigint fields), or
// {status, why} as findInside.
function openInside(realTop, file, done) {
    findInside(realTop, file, (found) => (found.status ? done(found) : openFound(found, done)));
}

// Opens a file findInside found ({real, named}), as openInside does.
function openFound({real, named}, done) {
    const flags = fs.constants.O_RDONLY | fs.constants.O_NONBLOCK | fs.constants.O_NOFOLLOW;
    fs.open(real, flags, (notOpened, fd) => {
        if (notOpened) {
            done(missing(notOpened));
            return;
        }
        const refuse = () => fs.close(fd, () => done({status: 404, why: "is not in this site"}));
        fs.fstat(fd, {bigint: true}, (unread, stat) => {
            if (unread || !stat.isFile() || stat.ino !== named.ino || stat.dev !== named.dev) {
                refuse();
                return;
            }
            openedPath(fd, (unlinked, where) => {
                if (unlinked || where !== real)
                    refuse();
                else
                    done({fd, stat});
            });
        });
    });
}

// Throws unless this system says where an open descriptor's file is
// (openedPath), which openInside needs to serve anything.
function checkOpenedPaths(realTop) {
    const fd = fs.openSync(realTop, fs.constants.O_RDONLY | fs.constants.O_DIRECTORY);
    try {
        const where = fs.readlinkSync(`/proc/self/fd/${fd}`);
        if (where !== realTop)
            throw new Error(`/proc/self/fd says ${where}`);
    } catch (error) {
        throw new Error(`cannot tell where an opened file lies (${error.message}), so no file would be served safely`);
    } finally {
        fs.closeSync(fd);
    }
}

// The compressed copies a file may have beside it, by content coding: the
// file's name with this ending, made by scripts/web.
const siblings = {br: ".br", gzip: ".gz"};

// The content codings of siblings a request's Accept-Encoding takes, best
// first (by its weights; Brotli before gzip when they are equal). Without
// the field, none: the file as it is (what a client that names no coding
// is sure to read).
function codingsTaken(fields) {
    const values = fields.get("accept-encoding");
    if (!values)
        return [];
    const weights = new Map();
    for (const member of values.join(",").split(",")) {
        const [name, ...params] = member.split(";").map((p) => p.trim());
        if (!name)
            continue;
        const q = params.map((p) => /^q=(0(?:\.[0-9]{0,3})?|1(?:\.0{0,3})?)$/i.exec(p)).find(Boolean);
        const invalid = params.some((p) => /^q=/i.test(p)) && !q;
        const coding = name.toLowerCase() === "x-gzip" ? "gzip" : name.toLowerCase();
        weights.set(coding, invalid ? 0 : q ? Number(q[1]) : 1);
    }
    const weightOf = (coding) => weights.get(coding) ?? weights.get("*") ?? 0;
    return Object.keys(siblings).filter((c) => weightOf(c) > 0).sort((a, b) => weightOf(b) - weightOf(a));
}

// A file's validators, from its descriptor's stat: a strong ETag of its
// inode, size and modification time in nanoseconds, and Last-Modified.
function validators(stat) {
    return {
        "ETag": `"${stat.ino.toString(16)}-${stat.size.toString(16)}-${stat.mtimeNs.toString(16)}"`,
        "Last-Modified": new Date(Number(stat.mtimeMs)).toUTCString(),
    };
}

const days = "Mon|Tue|Wed|Thu|Fri|Sat|Sun";
const longDays = "Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday";
const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
const time = "([0-9]{2}):([0-9]{2}):([0-9]{2})";
const month = `(${months.join("|")})`;
// HTTP's three forms of a date: IMF-fixdate, and the obsolete RFC 850 and
// asctime forms a recipient takes too; each capture list is day, month,
// year, hours, minutes, seconds.
const dateForms = [
    [new RegExp(`^(?:${days}), ([0-9]{2}) ${month} ([0-9]{4}) ${time} GMT$`), (m) => m],
    [new RegExp(`^(?:${longDays}), ([0-9]{2})-${month}-([0-9]{2}) ${time} GMT$`), (m) => m],
    [new RegExp(`^(?:${days}) ${month} ([ 0-9][0-9]) ${time} ([0-9]{4})$`),
     ([, mon, day, h, min, sec, year]) => [, day, mon, year, h, min, sec]],
];

// The time an HTTP date names, in milliseconds since 1970, or NaN for text
// that is no HTTP date (or names no real time: 31 Feb, 25:00). now, in
// milliseconds, places an RFC 850 date's two-digit year: more than 50 years
// ahead of now is read as the century before.
function httpDate(text, now = Date.now()) {
    for (const [form, order] of dateForms) {
        const m = form.exec(text);
        if (!m)
            continue;
        const [, dayText, mon, yearText, h, min, sec] = order(m);
        let year = Number(yearText);
        if (yearText.length === 2) {
            const thisYear = new Date(now).getUTCFullYear();
            year += Math.floor(thisYear / 100) * 100;
            if (year > thisYear + 50)
                year -= 100;
        }
        const day = Number(dayText);
        const monthIndex = months.indexOf(mon);
        if (Number(h) > 23 || Number(min) > 59 || Number(sec) > 60)
            return NaN;
        const date = new Date(Date.UTC(year, monthIndex, day, Number(h), Number(min), Math.min(Number(sec), 59)));
        if (year < 100 || date.getUTCDate() !== day || date.getUTCMonth() !== monthIndex)
            return NaN;
        return date.getTime();
    }
    return NaN;
}

// Whether a GET or HEAD with these fields (a Map of lower-case names to
// values) is answered 304 for a file of these validators: If-None-Match
// decides when present (any of its tags, compared weakly, or "*"), else
// If-Modified-Since, an HTTP date (httpDate: no other text is taken for one)
// at or after the file's modification (to the second, as Last-Modified
// gives it).
function notModified(fields, valid) {
    const tags = fields.get("if-none-match");
    if (tags) {
        const strip = (t) => t.trim().replace(/^W\//, "");
        const listed = tags.join(",").split(",").map(strip);
        return listed.includes("*") || listed.includes(strip(valid["ETag"]));
    }
    const since = fields.get("if-modified-since");
    if (!since || since.length !== 1)
        return false;
    const date = httpDate(since[0]);
    return !Number.isNaN(date) && httpDate(valid["Last-Modified"]) <= date;
}

module.exports = {fileFor, findInside, openInside, openFound, checkOpenedPaths, siblings, codingsTaken, validators, notModified,
                  httpDate, typeOf};
