// A static file server for the site, on 127.0.0.1 unless told otherwise:
// scripts/web --serve runs it, and the browser tests start one of their own
// on a free port. The tests' server alone is given options (see serveSite);
// the site as served by scripts/web is the files as they are.
"use strict";
const fs = require("node:fs");
const http = require("node:http");
const net = require("node:net");
const path = require("node:path");
const {HeadScanner, parseHead} = require("./request-head.cjs");
const {fileFor, findInside, openInside, openFound, checkOpenedPaths, siblings, codingsTaken, validators, notModified, typeOf} =
    require("./site-files.cjs");

// How long a client may take, in milliseconds: from a request's first byte
// to the end of its head (else 408), to the end of its body too, with no
// request begun and nothing to send (the connection is then closed), to take
// any byte of an answer it is sent (else closed), and after the last answer
// of a connection that closes, to close its own side.
const limits = {headers: 5000, request: 10000, keepAlive: 5000, idle: 30000, linger: 2000};

// Bytes held for one connection: requests read ahead of the answers, a
// request body (read and dropped), and each read of a file being sent. The
// socket's own buffer stops the sending at its high-water mark (16 KB).
const sizes = {readAhead: 64 * 1024, body: 64 * 1024, chunk: 64 * 1024};

const common = {"X-Content-Type-Options": "nosniff"};

// A name or method as a refusal quotes it: its first 100 characters.
const shorten = (text) => (text.length > 100 ? `${text.slice(0, 100)}…` : text);

function headBytes(status, headers) {
    const lines = [`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}`, `Date: ${new Date().toUTCString()}`];
    for (const [name, value] of Object.entries(headers))
        lines.push(`${name}: ${value}`);
    return Buffer.from(lines.join("\r\n") + "\r\n\r\n", "latin1");
}

// The bytes a connection has received and not yet used, in one buffer that
// at least doubles when it grows, so that a chunk costs about a copy of
// itself, however many came before it. Emptied, it holds nothing.
class Received {
    constructor() {
        this.bytes = null;
        this.start = 0;
        this.end = 0;
        this.owned = false;  // the buffer is this one's own, not a chunk received
    }

    get length() {
        return this.end - this.start;
    }

    view() {
        return this.bytes ? this.bytes.subarray(this.start, this.end) : Buffer.alloc(0);
    }

    push(data) {
        if (this.length === 0) {
            [this.bytes, this.start, this.end, this.owned] = [data, 0, data.length, false];
            return;
        }
        const need = this.length + data.length;
        if (this.end + data.length > this.bytes.length) {
            if (this.owned && need <= this.bytes.length / 2) {
                this.bytes.copy(this.bytes, 0, this.start, this.end);
            } else {
                const grown = Buffer.allocUnsafe(Math.max(2 * need, 4096));
                this.bytes.copy(grown, 0, this.start, this.end);
                [this.bytes, this.owned] = [grown, true];
            }
            [this.start, this.end] = [0, this.length];
        }
        data.copy(this.bytes, this.end);
        this.end += data.length;
    }

    consume(n) {
        this.start += n;
        if (this.start >= this.end)
            this.clear();
    }

    clear() {
        [this.bytes, this.start, this.end, this.owned] = [null, 0, 0, false];
    }
}

// One client's connection: its requests are read and answered one at a
// time, in order; reading stops while sizes.readAhead bytes wait.
class Connection {
    constructor(site, socket) {
        this.site = site;
        this.socket = socket;
        this.input = new Received();
        this.scanner = new HeadScanner();
        this.busy = false;       // an answer is being sent
        this.ended = false;      // the client has closed its side
        this.closing = false;    // no more answers on this connection
        this.dropped = 0;        // bytes read and dropped since then
        this.dropping = 0;       // body bytes still to read and drop
        this.begun = null;       // when the request being read began
        this.timer = null;
        socket.on("data", (data) => this.received(data));
        socket.on("end", () => {
            this.ended = true;
            this.next();
        });
        socket.on("error", () => socket.destroy());
        socket.on("close", () => {
            clearTimeout(this.timer);
            this.site.connections.delete(this);
        });
        this.next();
    }

    wait(ms, then) {
        clearTimeout(this.timer);
        this.timer = setTimeout(then, ms);
    }

    received(data) {
        // Once closing, read only so that the client's close is heard, and
        // ended at once by a client that keeps sending: its bytes are
        // dropped, but reading them would take the server's time.
        if (this.closing) {
            this.dropped += data.length;
            if (this.dropped > sizes.readAhead)
                this.socket.destroy();
            return;
        }
        this.input.push(data);
        if (this.busy) {
            if (this.input.length >= sizes.readAhead)
                this.socket.pause();
            return;
        }
        this.next();
    }

    // Reads the next request, if all there, and answers it.
    next() {
        if (this.busy || this.closing || this.socket.destroyed)
            return;
        this.socket.resume();
        if (this.dropping) {
            const n = Math.min(this.dropping, this.input.length);
            this.dropping -= n;
            this.input.consume(n);
            if (this.dropping) {
                if (this.ended)
                    this.close();
                return;
            }
            this.begun = null;
        }
        if (this.input.length === 0) {
            clearTimeout(this.timer);
            if (this.ended)
                this.close();
            else
                this.wait(limits.keepAlive, () => this.socket.destroy());
            return;
        }
        if (this.begun === null) {
            this.begun = Date.now();
            this.wait(limits.headers, () => this.refuse(408, `the request's head took over ${limits.headers / 1000} s`));
        }
        const bytes = this.input.view();
        const found = this.scanner.scan(bytes);
        if (!found) {
            if (this.ended)
                this.refuse(400, "the request was cut short: the client closed its side before the head's end");
            return;
        }
        const head = found.status ? found : parseHead(bytes, found.start, found.end);
        if (head.status) {
            this.refuse(head.status, head.reason);
            return;
        }
        if (head.bodyLength > sizes.body) {
            this.refuse(413, `a request's body may take ${sizes.body} bytes, this one's Content-Length is ${head.bodyLength}`);
            return;
        }
        this.input.consume(head.length);
        this.scanner.reset();
        this.dropping = head.bodyLength;
        this.persistent = head.persistent && !this.site.shuttingDown;
        this.minor = head.minor;
        this.busy = true;
        clearTimeout(this.timer);
        this.guarded(() => this.site.answer(head, this));
    }

    // Whatever goes wrong with one answer ends its connection alone.
    guarded(step) {
        try {
            step();
        } catch {
            this.socket.destroy();
        }
    }

    // The answer is sent: on to the next request, its body's remaining bytes
    // (if any) given the request's own time.
    done() {
        this.busy = false;
        if (!this.persistent) {
            this.close();
            return;
        }
        if (this.dropping)
            this.wait(Math.max(0, this.begun + limits.request - Date.now()), () => this.refuse(408));
        else
            this.begun = null;
        // Later, so that requests read ahead are answered in turns with the
        // other connections', not in one deep call.
        setImmediate(() => this.next());
    }

    // Sends the bytes; then() once the socket takes more, the client given
    // limits.idle to take them.
    send(bytes, then) {
        if (this.socket.destroyed)
            return;
        if (this.socket.write(bytes)) {
            then();
            return;
        }
        this.wait(limits.idle, () => this.socket.destroy());
        this.socket.once("drain", () => {
            clearTimeout(this.timer);
            then();
        });
    }

    // An answer's fields and how the connection goes on: closed, or kept
    // open, which an HTTP/1.0 client is told.
    headers(extra) {
        const connection = !this.persistent ? {"Connection": "close"} : this.minor === 0 ? {"Connection": "keep-alive"} : {};
        return {...extra, ...connection};
    }

    // A refusal: its status and one line of text saying what was refused
    // (the body left out for a HEAD, its length given all the same).
    status(status, method, reason, extra = {}) {
        const body = Buffer.from(`${status} ${http.STATUS_CODES[status]}: ${reason}\n`);
        const head = headBytes(status, this.headers({"Content-Type": "text/plain; charset=utf-8",
                                                     "Content-Length": body.length, ...common, ...extra}));
        this.send(method === "HEAD" ? head : Buffer.concat([head, body]), () => this.done());
    }

    // A request that cannot be read: its status, then the connection closes.
    // Its method is what the request line begins with, if it begins with
    // HEAD (whose answer has no body).
    refuse(status, reason) {
        this.persistent = false;
        this.busy = true;
        const bytes = this.input.view();
        const start = this.scanner.start;
        this.status(status, bytes.toString("latin1", start, start + 5) === "HEAD " ? "HEAD" : "GET", reason);
    }

    // Ends the connection: the client given limits.idle to take what is sent,
    // then limits.linger to close its side, its bytes read and dropped
    // meanwhile (a close with bytes unread would reset the connection and
    // could lose the last answer).
    close() {
        if (this.closing)
            return;
        this.closing = true;
        this.input.clear();
        this.socket.resume();
        this.wait(limits.idle, () => this.socket.destroy());
        this.socket.end(() => this.wait(limits.linger, () => this.socket.destroy()));
    }
}

// Streams size bytes of the open file fd to the connection, each read sent
// before the next is made; a file that changes size meanwhile ends the
// connection, as its length was given.
function streamFile(connection, fd, size) {
    if (size === 0) {
        fs.close(fd, () => connection.done());
        return;
    }
    const stream = fs.createReadStream(null, {fd, start: 0, end: size - 1, highWaterMark: sizes.chunk});
    let sent = 0;
    const socket = connection.socket;
    const stop = () => stream.destroy();
    socket.once("close", stop);
    stream.on("error", () => socket.destroy());
    stream.on("data", (chunk) => {
        sent += chunk.length;
        stream.pause();
        connection.send(chunk, () => stream.resume());
    });
    stream.on("end", () => {
        socket.off("close", stop);
        if (sent !== size)
            socket.destroy();
        else
            connection.done();
    });
}

// How many connections the server takes at once: half the file descriptors
// it has left when it starts, the other half for the files they are sent
// (one each at a time). Without /proc, no limit but the system's.
function connectionLimit() {
    try {
        const soft = /^Max open files\s+(\d+|unlimited)/m.exec(fs.readFileSync("/proc/self/limits", "utf8"))[1];
        // A few kept for the runtime's own later needs.
        const left = Number(soft) - fs.readdirSync("/proc/self/fd").length - 8;
        return soft === "unlimited" ? Infinity : Math.max(1, Math.floor(left / 2));
    } catch {
        return Infinity;
    }
}

// Resolves with the listening server (a net.Server: address(), close());
// port 0 takes a free one, host is the address listened on. Options, for
// the browser tests only: served(name, bytes) hears of each file answered
// (its size on disk; a 304 as well, as the file the browser has); refused(name)
// true ends that request's connection unanswered, as a failed download,
// and an answer {status, type, body} is sent in place of the file;
// preload(query) gives the text of a script to put first in an HTML page's
// head, for engines whose driver cannot run one before the page's own.
function serveSite(root, port, options = {}, host = "127.0.0.1") {
    const top = path.resolve(root);
    const realTop = fs.realpathSync(top);
    checkOpenedPaths(realTop);
    const site = {connections: new Set(), shuttingDown: false, answer};

    function answer(head, connection) {
        const {method} = head;
        if (method !== "GET" && method !== "HEAD") {
            connection.status(405, method, `${shorten(method)} is not served here, GET and HEAD are`, {"Allow": "GET, HEAD"});
            return;
        }
        const found = fileFor(top, head.target);
        if (found.status) {
            connection.status(found.status, method, found.reason);
            return;
        }
        const {name, file, url} = found;
        const refusal = options.refused?.(name);
        if (refusal === true) {
            connection.socket.destroy();
            return;
        }
        if (refusal) {
            const body = Buffer.from(refusal.body);
            const headers = connection.headers({"Content-Type": refusal.type, "Content-Length": body.length,
                                                "Cache-Control": "no-cache"});
            connection.send(Buffer.concat([headBytes(refusal.status, headers), method === "HEAD" ? Buffer.alloc(0) : body]),
                            () => connection.done());
            return;
        }
        const refuse = (r) => connection.status(r.status, method, `${shorten(url.pathname)} ${r.why}`,
                                                r.status === 503 ? {"Retry-After": "1"} : {});
        chooseFile(name, file, (chosen) => connection.guarded(() => {
            if (connection.socket.destroyed)
                return;
            if (chosen.status) {
                refuse(chosen);
                return;
            }
            const script = path.extname(chosen.file) === ".html" && options.preload ? options.preload(url.searchParams) : null;
            openCoded(chosen, script ? [] : codingsTaken(head.fields), (opened) => connection.guarded(() => {
                if (connection.socket.destroyed) {
                    if (opened.fd !== undefined)
                        fs.close(opened.fd, () => {});
                    return;
                }
                if (opened.status) {
                    refuse(opened);
                    return;
                }
                const size = Number(opened.stat.size);
                options.served?.(chosen.name, opened.coding ? Number(chosen.named.size) : size);
                if (script) {
                    sendPreloaded(connection, method, opened.fd, size, script, typeOf(chosen.file));
                    return;
                }
                const valid = validators(opened.stat);
                const headers = {"Cache-Control": "no-cache", "Vary": "Accept-Encoding", ...valid, ...common};
                if (notModified(head.fields, valid)) {
                    fs.close(opened.fd, () => {});
                    connection.send(headBytes(304, connection.headers(headers)), () => connection.done());
                    return;
                }
                const coded = opened.coding ? {"Content-Encoding": opened.coding} : {};
                connection.send(headBytes(200, connection.headers({"Content-Type": typeOf(chosen.file), ...coded,
                                                                   "Content-Length": size, ...headers})), () => {
                    if (method === "HEAD")
                        fs.close(opened.fd, () => connection.done());
                    else
                        streamFile(connection, opened.fd, size);
                });
            }));
        }));
    }

    // The file a request is answered with: the one it names, or for a name
    // not in the site, NAME.html if there is one (/NAME for
    // /NAME.html). {name, file, real, named} as findInside, or its
    // refusal of the name asked for.
    function chooseFile(name, file, done) {
        findInside(realTop, file, (found) => {
            if (found.status !== 404 || found.why !== "is not in this site" || name.endsWith(".html")) {
                done(found.status ? found : {name, file, ...found});
                return;
            }
            findInside(realTop, file + ".html", (page) => done(page.status ? found
                : {name: name + ".html", file: file + ".html", ...page}));
        });
    }

    // Opens the first of the chosen file's compressed siblings (web/server/site-files.cjs)
    // in the codings given that is there and not older than the file, else
    // the file itself (as chooseFile found it): {fd, stat, coding} (coding undefined for the file) or
    // the refusal of the file.
    function openCoded(chosen, codings, done) {
        const attempt = (i) => {
            if (i === codings.length) {
                openFound(chosen, done);
                return;
            }
            openInside(realTop, chosen.file + siblings[codings[i]], (sibling) => {
                if (sibling.status)
                    attempt(i + 1);
                else if (sibling.stat.mtimeNs < chosen.named.mtimeNs)
                    fs.close(sibling.fd, () => attempt(i + 1));
                else
                    done({...sibling, coding: codings[i]});
            });
        };
        attempt(0);
    }

    // A page with the tests' script put first in its head, and no
    // validators: it is not the file on disk.
    function sendPreloaded(connection, method, fd, size, script, type) {
        const bytes = Buffer.alloc(size);
        fs.read(fd, bytes, 0, size, 0, (error, read) => {
            fs.close(fd, () => {});
            if (error || read !== size) {
                connection.socket.destroy();
                return;
            }
            const body = Buffer.from(String(bytes).replace(/<head[^>]*>/i, `$&<script>${script}</script>`));
            const headers = connection.headers({"Content-Type": type, "Content-Length": body.length,
                                                "Cache-Control": "no-cache", ...common});
            connection.send(Buffer.concat([headBytes(200, headers), method === "HEAD" ? Buffer.alloc(0) : body]),
                            () => connection.done());
        });
    }

    const server = net.createServer({allowHalfOpen: true, noDelay: true}, (socket) => {
        site.connections.add(new Connection(site, socket));
    });
    server.maxConnections = connectionLimit();
    // Closing the server ends the connections that wait for a request at
    // once, and the others after their answers.
    const close = server.close.bind(server);
    server.close = (callback) => {
        site.shuttingDown = true;
        for (const connection of site.connections) {
            if (connection.busy)
                connection.persistent = false;
            else
                connection.socket.destroy();
        }
        return close(callback);
    };
    return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, host, () => {
            server.off("error", reject);
            // Once listening, an error (a connection refused for want of
            // file descriptors, say) is told, once in ten seconds at most
            // for each kind, and the server goes on.
            const told = new Map();
            const tell = (kind, line) => {
                if (Date.now() - (told.get(kind) ?? -Infinity) < 10000)
                    return;
                told.set(kind, Date.now());
                console.error(`serve: ${line}`);
            };
            server.on("error", (error) => tell(error.code ?? error.message, error.code === "EMFILE" || error.code === "ENFILE"
                ? `${error.message}: out of file descriptors, new connections are closed until some end` : error.message));
            server.on("drop", () => tell("drop", `${server.maxConnections} connections open, as many as the ` +
                                                  "file descriptors allow: new ones are closed until some end"));
            resolve(server);
        });
    });
}

module.exports = {serveSite, limits, sizes};

if (require.main === module)
    require("./serve-command.cjs").main(serveSite);
