// Which of the site's files a request names, how it is opened (regular files
// inside the site only) and its validators, for web/server/serve.cjs.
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
};
const typeOf = (file) => types[path.extname(file)] || "application/octet-stream";

// The site's file a request names, as a path under top with the parsed URL,
// or the status that refuses it: 400 for a target that is no path (the
// authority form, "*") or decodes to no text or to a NUL, 403 for one that
// leaves the site. The absolute form (http://host/path) names its path. Dot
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
            return {status: 400};
        name = decodeURIComponent(url.pathname);
    } catch {
        return {status: 400};
    }
    if (name.includes("\0"))
        return {status: 400};
    if (name.endsWith("/"))
        name += "index.html";
    const file = path.resolve(top, "." + name);
    if (file !== top && !file.startsWith(top + path.sep))
        return {status: 403};
    return {name, file, url};
}

// Out of file descriptors: the file is there, the server cannot open it now.
const busy = new Set(["EMFILE", "ENFILE"]);

// Opens file if, its links followed, it lies in the site (realTop, itself
// resolved) and is a regular file: a FIFO, a device, a socket or a folder is
// never opened, the check made on the name before the open and again on
// the descriptor after it (O_NONBLOCK, so that a FIFO swapped in between
// cannot hold the open). Calls back with {fd, stat} (stat with bigint
// fields), or {status}: 404, or 503 when the server is out of descriptors.
function openInside(realTop, file, done) {
    fs.realpath(file, (error, real) => {
        if (error || !real.startsWith(realTop + path.sep)) {
            done({status: error && busy.has(error.code) ? 503 : 404});
            return;
        }
        fs.lstat(real, {bigint: true}, (failed, named) => {
            if (failed || !named.isFile()) {
                done({status: 404});
                return;
            }
            const flags = fs.constants.O_RDONLY | fs.constants.O_NONBLOCK | fs.constants.O_NOFOLLOW;
            fs.open(real, flags, (notOpened, fd) => {
                if (notOpened) {
                    done({status: busy.has(notOpened.code) ? 503 : 404});
                    return;
                }
                fs.fstat(fd, {bigint: true}, (unread, stat) => {
                    if (unread || !stat.isFile() || stat.ino !== named.ino || stat.dev !== named.dev) {
                        fs.close(fd, () => done({status: 404}));
                        return;
                    }
                    done({fd, stat});
                });
            });
        });
    });
}

// A file's validators, from its descriptor's stat: a strong ETag of its
// inode, size and modification time in nanoseconds, and Last-Modified.
function validators(stat) {
    return {
        "ETag": `"${stat.ino.toString(16)}-${stat.size.toString(16)}-${stat.mtimeNs.toString(16)}"`,
        "Last-Modified": new Date(Number(stat.mtimeMs)).toUTCString(),
    };
}

// Whether a GET or HEAD with these fields (a Map of lower-case names to
// values) is answered 304 for a file of these validators: If-None-Match
// decides when present (any of its tags, compared weakly, or "*"), else
// If-Modified-Since, a date at or after the file's modification (to the
// second, as Last-Modified gives it).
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
    const date = Date.parse(since[0]);
    return !Number.isNaN(date) && Date.parse(valid["Last-Modified"]) <= date;
}

module.exports = {fileFor, openInside, validators, notModified, typeOf};
