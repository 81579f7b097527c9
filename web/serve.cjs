// A static file server for the site, on 127.0.0.1 only: scripts/web --serve
// runs it, and the browser tests start one of their own on a free port.
// The tests' server alone is given options (see serveSite); the site as
// served by scripts/web is the files as they are.
"use strict";
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");

const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".txt": "text/plain; charset=utf-8",
    ".png": "image/png",
};

// How long a client may take, in milliseconds: to send a request's headers,
// the whole request, and between two reads of an open connection (idle
// keep-alive and half-sent requests alike) before it is closed.
const limits = {headers: 5000, request: 10000, idle: 30000, keepAlive: 5000};

// What the server says on each refusal; the body is the status's text.
function answer(response, status, headers = {}) {
    const body = Buffer.from(`${http.STATUS_CODES[status]}\n`);
    response.writeHead(status, {"Content-Type": "text/plain; charset=utf-8", "Content-Length": body.length,
                                "X-Content-Type-Options": "nosniff", ...headers});
    response.end(response.req.method === "HEAD" ? undefined : body);
}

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

// Whether file, once its links are followed, still lies in the site (a link
// out of the site's folder is not followed); calls back with its bytes, or
// null for a file that is not there, not a file, or lies outside.
function readInside(realTop, file, done) {
    fs.realpath(file, (error, real) => {
        if (error || !real.startsWith(realTop + path.sep)) {
            done(null);
            return;
        }
        fs.readFile(real, (failed, body) => done(failed ? null : body));
    });
}

// Resolves with the listening server; port 0 takes a free one. Options, for
// the browser tests only: served(name, bytes) hears of each file sent (its
// size on disk); refused(name) true ends that request's connection unanswered,
// as a failed download, and an answer {status, type, body} is sent in place
// of the file; preload(query) gives the text of a script to put first
// in an HTML page's head, for engines whose driver cannot run one before the
// page's own.
function serveSite(root, port, options = {}) {
    const top = path.resolve(root);
    const realTop = fs.realpathSync(top);
    const server = http.createServer({
        headersTimeout: limits.headers, requestTimeout: limits.request, keepAliveTimeout: limits.keepAlive,
        connectionsCheckingInterval: 1000,
    }, (request, response) => {
        try {
            respond(request, response);
        } catch {
            // Whatever went wrong with one request ends its connection alone.
            request.socket.destroy();
        }
    });
    function respond(request, response) {
        if (request.method !== "GET" && request.method !== "HEAD") {
            answer(response, 405, {"Allow": "GET, HEAD"});
            return;
        }
        const found = fileFor(top, request.url);
        if (found.status) {
            answer(response, found.status);
            return;
        }
        const {name, file, url} = found;
        const refusal = options.refused?.(name);
        if (refusal === true) {
            request.socket.destroy();
            return;
        }
        if (refusal) {
            const body = Buffer.from(refusal.body);
            response.writeHead(refusal.status, {"Content-Type": refusal.type, "Content-Length": body.length,
                                                "Cache-Control": "no-cache"});
            response.end(request.method === "HEAD" ? undefined : body);
            return;
        }
        readInside(realTop, file, (body) => {
            if (response.destroyed)
                return;
            if (!body) {
                answer(response, 404);
                return;
            }
            options.served?.(name, body.length);
            if (path.extname(file) === ".html" && options.preload) {
                const script = options.preload(url.searchParams);
                if (script)
                    body = Buffer.from(String(body).replace(/<head[^>]*>/i, `$&<script>${script}</script>`));
            }
            response.writeHead(200, {
                "Content-Type": types[path.extname(file)] || "application/octet-stream",
                "Content-Length": body.length,
                "Cache-Control": "no-cache",
                "X-Content-Type-Options": "nosniff",
            });
            response.end(request.method === "HEAD" ? undefined : body);
        });
    }
    // A request the parser cannot read (a bad request line or header, headers
    // too large, a request not sent in time) is answered if the socket still
    // takes it, and its connection closed; the server goes on.
    server.on("clientError", (error, socket) => {
        const status = {HPE_HEADER_OVERFLOW: 431, ERR_HTTP_REQUEST_TIMEOUT: 408}[error.code] ?? 400;
        if (!socket.writable || socket.writableEnded || error.code === "ECONNRESET") {
            socket.destroy();
            return;
        }
        socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\n` +
                   "Content-Length: 0\r\nConnection: close\r\n\r\n");
        // A client that reads nothing does not keep the socket.
        setTimeout(() => socket.destroy(), 1000).unref();
    });
    server.setTimeout(limits.idle);
    return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, "127.0.0.1", () => {
            server.off("error", reject);
            // Once listening, an error (a connection refused for want of
            // file descriptors, say) is told, and the server goes on.
            server.on("error", (error) => console.error(`serve: ${error.message}`));
            resolve(server);
        });
    });
}

module.exports = {serveSite, limits};

if (require.main === module) {
    const [root, port = "8080"] = process.argv.slice(2);
    if (!root || !/^[0-9]+$/.test(port) || Number(port) > 65535) {
        console.error("usage: node web/serve.cjs SITE [PORT]");
        process.exit(2);
    }
    serveSite(root, Number(port)).then((server) => {
        console.log(`http://127.0.0.1:${server.address().port}/`);
    }, (error) => {
        console.error(`serve: ${error.message}`);
        process.exit(1);
    });
}
