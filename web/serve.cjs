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

// Resolves with the listening server; port 0 takes a free one. Options, for
// the browser tests only: served(name, bytes) hears of each file sent (its
// size on disk); refused(name) true ends that request's connection unanswered,
// as a failed download, and an answer {status, type, body} is sent in place
// of the file; preload(query) gives the text of a script to put first
// in an HTML page's head, for engines whose driver cannot run one before the
// page's own.
function serveSite(root, port, options = {}) {
    const top = path.resolve(root);
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, "http://127.0.0.1");
        let name = decodeURIComponent(url.pathname);
        if (name.endsWith("/"))
            name += "index.html";
        const file = path.resolve(top, "." + name);
        if (request.method !== "GET" && request.method !== "HEAD") {
            response.writeHead(405, {"Allow": "GET, HEAD"}).end();
            return;
        }
        if (file !== top && !file.startsWith(top + path.sep)) {
            response.writeHead(403).end();
            return;
        }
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
        fs.readFile(file, (error, body) => {
            if (error) {
                response.writeHead(404, {"Content-Type": "text/plain"}).end("not found\n");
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
            });
            response.end(request.method === "HEAD" ? undefined : body);
        });
    });
    return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, "127.0.0.1", () => resolve(server));
    });
}

module.exports = {serveSite};

if (require.main === module) {
    const [root, port = "8080"] = process.argv.slice(2);
    if (!root || !/^[0-9]+$/.test(port)) {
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
