// What the server's tests share: the server started as the user starts it,
// a raw client that reads every answer of a connection in order, a small
// site with files outside it, and the server's resident memory.
"use strict";
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const {spawn} = require("node:child_process");

const serveScript = path.resolve(__dirname, "../../web/server/serve.cjs");

// node web/server/serve.cjs SITE 0 ARGS... (under the command prefix given, such as
// prlimit; script in place of web/server/serve.cjs for a changed copy); resolves
// with its port, its child, what it printed and whether it has ended, once
// its first line names its address.
function startServer(site, {args = [], prefix = [], script = serveScript} = {}) {
    const command = [...prefix, process.execPath, script, site, "0", ...args];
    const child = spawn(command[0], command.slice(1), {stdio: ["ignore", "pipe", "pipe"]});
    const server = {child, stdout: "", stderr: "", exited: null};
    child.stderr.on("data", (d) => { server.stderr += d; });
    child.on("exit", (code, signal) => { server.exited = signal ?? code; });
    server.state = () => server.exited === null ? "still running"
        : `ended (${server.exited}), saying: ${server.stderr.trim() || "nothing"}`;
    return new Promise((resolve, reject) => {
        child.stdout.on("data", (d) => {
            server.stdout += d;
            const m = server.stdout.match(/^http:\/\/127\.0\.0\.1:(\d+)\/\n/);
            if (m) {
                server.port = Number(m[1]);
                resolve(server);
            }
        });
        child.on("exit", () => reject(new Error(`web/server/serve.cjs ended at its start: ${server.stderr}`)));
    });
}

async function stopServer(server) {
    if (!server || server.exited !== null)
        return;
    const ended = new Promise((resolve) => server.child.once("exit", resolve));
    server.child.kill("SIGTERM");
    await ended;
}

// The command's whole run, for the start-up errors (script in place of
// web/server/serve.cjs for a copy): {status, stdout, stderr}.
function runServe(args, {prefix = [], wait = 10000, script = serveScript} = {}) {
    const command = [...prefix, process.execPath, script, ...args];
    return new Promise((resolve) => {
        const child = spawn(command[0], command.slice(1), {stdio: ["ignore", "pipe", "pipe"]});
        let stdout = "";
        let stderr = "";
        child.stdout.on("data", (d) => { stdout += d; });
        child.stderr.on("data", (d) => { stderr += d; });
        const timer = setTimeout(() => child.kill("SIGKILL"), wait);
        child.on("exit", (code, signal) => {
            clearTimeout(timer);
            resolve({status: signal ?? code, stdout, stderr});
        });
    });
}

// The answers, in order, at the start of bytes: each {status, headers,
// body}; methods names the request each answers (HEAD's has no body, nor
// has a 304's). rest is what follows the last whole one.
function parseResponses(bytes, methods = []) {
    const responses = [];
    let at = 0;
    for (;;) {
        const end = bytes.indexOf("\r\n\r\n", at);
        if (end < 0)
            break;
        const lines = bytes.subarray(at, end).toString("latin1").split("\r\n");
        const status = Number((lines[0].match(/^HTTP\/1\.[01] (\d{3}) /) ?? [])[1]);
        const headers = {};
        for (const line of lines.slice(1)) {
            const i = line.indexOf(":");
            headers[line.slice(0, i).trim().toLowerCase()] = line.slice(i + 1).trim();
        }
        const bodiless = methods[responses.length] === "HEAD" || status === 304 || (status >= 100 && status < 200);
        const length = bodiless ? 0 : Number(headers["content-length"] ?? NaN);
        if (Number.isNaN(length) || end + 4 + length > bytes.length)
            break;
        responses.push({status, headers, body: bytes.subarray(end + 4, end + 4 + length)});
        at = end + 4 + length;
    }
    return {responses, rest: bytes.subarray(at)};
}

// Sends the pieces on a new connection, a pause between each, and then
// half-closes if told; finishes when done(responses, closed) holds, when
// the server closes, or wait ms after the last piece was sent (a client
// sending a byte at a time takes seconds on a loaded machine). Resolves
// with {how: "done", "closed" or "waited", received, responses, rest}.
function exchange(port, pieces, {wait = 1000, pause = 5, halfClose = false, methods = [],
                                 done = () => false, host = "127.0.0.1"} = {}) {
    return new Promise((resolve) => {
        const socket = net.connect({port, host, allowHalfOpen: true});
        const chunks = [];
        let finished = false;
        const finish = (how) => {
            if (finished)
                return;
            finished = true;
            clearTimeout(timer);
            socket.destroy();
            const received = Buffer.concat(chunks);
            resolve({how, received, ...parseResponses(received, methods)});
        };
        let timer = null;
        const check = (closed) => {
            if (done(parseResponses(Buffer.concat(chunks), methods).responses, closed))
                finish("done");
            else if (closed)
                finish("closed");
        };
        socket.on("error", () => check(true));
        socket.on("end", () => check(true));
        socket.on("data", (d) => {
            chunks.push(d);
            check(false);
        });
        socket.on("connect", async () => {
            for (const [i, piece] of pieces.entries()) {
                if (finished || socket.destroyed)
                    return;
                socket.write(piece);
                if (i < pieces.length - 1)
                    await new Promise((r) => setTimeout(r, pause));
            }
            if (halfClose && !finished)
                socket.end();
            if (!finished)
                timer = setTimeout(() => finish("waited"), wait);
        });
    });
}

// One GET (or the method given) on its own connection, closed after it.
const get = (port, target, {method = "GET", fields = [], host} = {}) => exchange(
    port, [`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\n${fields.map((f) => f + "\r\n").join("")}` +
           "Connection: close\r\n\r\n"],
    {methods: [method], wait: 5000, host, done: (r) => r.length === 1});

// A small site with a file outside it that holds a mark, and links from
// inside the site to that file and to the folder above.
const secretMark = "outside-the-site-7f3a91";
function fixtureSite() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-serve-"));
    const site = path.join(dir, "site");
    fs.mkdirSync(path.join(site, "sub"), {recursive: true});
    const files = {
        "index.html": "<!DOCTYPE html><title>index</title>\n",
        "a.txt": "a text file\n",
        "sub/b.css": "body { color: #222; }\n",
        "space name.txt": "a name with a space\n",
        "page.html": "<!DOCTYPE html><html><head><title>p</title></head></html>\n",
    };
    for (const [name, text] of Object.entries(files))
        fs.writeFileSync(path.join(site, name), text);
    fs.writeFileSync(path.join(dir, "secret.txt"), `${secretMark}\n`);
    fs.symlinkSync("../secret.txt", path.join(site, "out.txt"));
    fs.symlinkSync("..", path.join(site, "up"));
    return {dir, site, files, remove: () => fs.rmSync(dir, {recursive: true, force: true})};
}

// A copy of the server's own files (web/*.cjs) in folder, for a user who
// cannot read the checkout (one under a folder only its owner may enter);
// the path of its serve.cjs.
function copyServer(folder) {
    const web = path.dirname(serveScript);
    fs.mkdirSync(folder, {recursive: true});
    for (const name of fs.readdirSync(web).filter((n) => n.endsWith(".cjs")))
        fs.copyFileSync(path.join(web, name), path.join(folder, name));
    return path.join(folder, path.basename(serveScript));
}

// The first folder on the way to file that others (neither its owner nor
// its group) may not enter, or null.
function closedToOthers(file) {
    for (let dir = path.dirname(path.resolve(file)); ; dir = path.dirname(dir)) {
        if (!(fs.statSync(dir).mode & 0o001))
            return dir;
        if (dir === path.dirname(dir))
            return null;
    }
}

// The resident memory of a process, in KB, from /proc.
function residentKB(pid) {
    const m = fs.readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB/m);
    return m ? Number(m[1]) : NaN;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

module.exports = {startServer, stopServer, runServe, parseResponses, exchange, get, fixtureSite, secretMark,
                  residentKB, sleep, serveScript, copyServer, closedToOthers};
