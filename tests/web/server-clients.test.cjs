// The site's server as a user runs it (node web/server/serve.cjs), against clients
// that are careless rather than malformed: a half-close after the request,
// a bad request pipelined after good ones, a client that never reads, slow
// and idle clients, special files in the site, connections past the
// descriptor limit; and each way the command cannot start. Loopback only,
// but for --lan, tried on this machine's own addresses.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const {execFileSync} = require("node:child_process");
const {after, before, describe, test} = require("node:test");
const {limits} = require("../../web/server/serve.cjs");
const {startServer, stopServer, runServe, exchange, get, fixtureSite, residentKB, sleep} =
    require("./server-client.cjs");

// A file of the fixture site far larger than any buffer of the server's.
const bigSize = 3 * 1024 * 1024;
const request = (target, fields = "") => `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\n${fields}\r\n`;

describe("careless clients of a fixture site", () => {
    let fixture;
    let server;
    let big;
    before(async () => {
        fixture = fixtureSite();
        big = Buffer.alloc(bigSize, "0123456789abcdef");
        fs.writeFileSync(path.join(fixture.site, "big.bin"), big);
        server = await startServer(fixture.site);
    });
    after(async () => {
        await stopServer(server);
        fixture?.remove();
    });
    const a = () => Buffer.from(fixture.files["a.txt"]);

    // The client says all it has to say and shuts its sending side, as
    // nc -N and scripts do: every request it sent is answered, then closed.
    const halfClosed = [
        ["one HTTP/1.0 request", "GET /a.txt HTTP/1.0\r\n\r\n", 1],
        ["one HTTP/1.1 request", request("/a.txt"), 1],
        ["four HTTP/1.0 keep-alive requests", "GET /a.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n".repeat(4), 4],
        ["four HTTP/1.1 requests", request("/a.txt").repeat(4), 4],
        ["four HTTP/1.1 requests, the last asking to close", request("/a.txt").repeat(3) +
            request("/a.txt", "Connection: close\r\n"), 4],
    ];
    for (const [what, text, count] of halfClosed) {
        test(`${what} then a half-close: ${count} answer(s) of the whole file, then the server closes`, async () => {
            const result = await exchange(server.port, [text], {halfClose: true, wait: 5000,
                                                                done: (r, closed) => closed});
            assert.equal(result.how, "done", `the server did not close within 5 s (${result.responses.length} answers)`);
            assert.deepEqual(result.responses.map((r) => [r.status, r.body.equals(a())]),
                             Array(count).fill([200, true]), `answers to ${JSON.stringify(text)}`);
            assert.equal(result.rest.length, 0);
        });
    }

    // Whether the connection stays open, as each answer says (HTTP/1.0
    // closes unless asked to keep it, and is told when it is kept).
    test("each answer's Connection field says whether the connection stays open", async () => {
        const cases = [
            ["GET /a.txt HTTP/1.0\r\n\r\n", "close"],
            ["GET /a.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "keep-alive"],
            [request("/a.txt"), undefined],
            [request("/a.txt", "Connection: close\r\n"), "close"],
            [request("/a.txt", "Host: b\r\n"), "close"],
        ];
        for (const [text, field] of cases) {
            const result = await exchange(server.port, [text], {wait: 5000, done: (r) => r.length === 1});
            assert.equal(result.responses[0]?.headers.connection, field, JSON.stringify(text));
        }
    });

    // Good requests, then one the server cannot read, on one connection:
    // the good ones answered first, whole and in order, then the refusal.
    const badAfterGood = [
        ["a field with no colon", "X-Bad\r\n", 400],
        ["two Host fields", "Host: b\r\n", 400],
        ["a bare LF", "X-A: b\n", 400],
        ["a chunked body", "Transfer-Encoding: chunked\r\n", 501],
    ];
    for (const [what, fields, status] of badAfterGood) {
        test(`the big file twice, then a request with ${what}: two 200s whole, then ${status}, then closed`, async () => {
            const result = await exchange(server.port, [request("/big.bin").repeat(2) + request("/a.txt", fields)],
                                          {wait: 10000, done: (r, closed) => closed});
            assert.deepEqual(result.responses.map((r) => r.status), [200, 200, status]);
            assert.ok(result.responses.slice(0, 2).every((r) => r.body.equals(big)), "a big file not whole");
            assert.equal(result.how, "done", "not closed after the refusal");
        });
    }

    // The server's own socket for the client's port, from /proc/net/tcp
    // (state 01 is ESTABLISHED), or null once it is gone.
    function serverSideState(clientPort) {
        const hex = (n) => n.toString(16).toUpperCase().padStart(4, "0");
        const line = fs.readFileSync("/proc/net/tcp", "utf8").split("\n").find((l) => {
            const f = l.trim().split(/\s+/);
            return f[1]?.endsWith(`:${hex(server.port)}`) && f[2]?.endsWith(`:${hex(clientPort)}`);
        });
        return line ? line.trim().split(/\s+/)[3] : null;
    }

    test("a client that pipelines 20 000 requests for the big file and never reads holds a bounded buffer, " +
         "and is closed at the idle limit", {timeout: limits.idle + 30000}, async () => {
        const before = residentKB(server.child.pid);
        const socket = net.connect(server.port, "127.0.0.1");
        socket.on("error", () => {});
        await new Promise((resolve) => socket.once("connect", resolve));
        socket.pause();
        const start = Date.now();
        socket.write(request("/big.bin").repeat(20000));
        let most = before;
        let closedAt = null;
        // Polled each 200 ms up to the idle limit and 10 s more.
        while (Date.now() - start < limits.idle + 10000) {
            most = Math.max(most, residentKB(server.child.pid));
            const state = serverSideState(socket.localPort);
            if (state !== "01") {
                closedAt = Date.now() - start;
                break;
            }
            await sleep(200);
        }
        socket.destroy();
        await sleep(500);
        const afterKB = residentKB(server.child.pid);
        console.log(`# never-reading client: resident ${before} KB before, at most ${most} KB, ${afterKB} KB after; ` +
                    `closed by the server after ${closedAt} ms`);
        // The server holds a read of the file, what it reads ahead and the
        // socket's buffer; 20 MB is room for the runtime's own growth.
        assert.ok(most - before < 20 * 1024, `grew by ${most - before} KB (bound 20 MB; sizes in web/server/serve.cjs)`);
        assert.ok(closedAt !== null && closedAt >= limits.idle - 1000 && closedAt <= limits.idle + 5000,
                  `closed after ${closedAt} ms, expected at the idle limit ${limits.idle} ms (web/server/serve.cjs)`);
        const good = await get(server.port, "/a.txt");
        assert.equal(good.responses[0]?.status, 200);
    });

    // Slow and idle clients, all at once: when each is answered or closed,
    // from the limits in web/server/serve.cjs, measured from its first byte.
    test("slow and idle clients get 408 or are closed at the limits the server states", {timeout: 30000}, async () => {
        const slop = 1500;
        const trickle = async (socket, text, every) => {
            for (const ch of text) {
                if (socket.destroyed)
                    return;
                socket.write(ch);
                await sleep(every);
            }
        };
        const cases = [
            // what, how the client behaves, status expected (null: closed silently), after (ms)
            ["a head sent a byte each 300 ms", (s) => trickle(s, request("/a.txt").repeat(3), 300), [408], limits.headers],
            ["nothing sent", () => {}, [], limits.keepAlive],
            ["one request answered, then nothing", (s) => s.write(request("/a.txt")), [200], limits.keepAlive],
            ["a body sent a byte each 300 ms", (s) => {
                s.write(request("/a.txt", "Content-Length: 100\r\n"));
                trickle(s, "x".repeat(100), 300);
            }, [200, 408], limits.request],
        ];
        const results = await Promise.all(cases.map(async ([what, behave, statuses, at]) => {
            const socket = net.connect(server.port, "127.0.0.1");
            socket.on("error", () => {});
            const chunks = [];
            socket.on("data", (d) => chunks.push(d));
            await new Promise((resolve) => socket.once("connect", resolve));
            const start = Date.now();
            behave(socket);
            const closed = await Promise.race([new Promise((resolve) => socket.once("close", () => resolve(Date.now() - start))),
                                               sleep(at + 5000).then(() => null)]);
            socket.destroy();
            const {parseResponses} = require("./server-client.cjs");
            const got = parseResponses(Buffer.concat(chunks)).responses.map((r) => r.status);
            return {what, got, statuses, closed, at};
        }));
        const wrong = results.filter((r) => JSON.stringify(r.got) !== JSON.stringify(r.statuses) ||
                                            r.closed === null || r.closed < r.at - 100 || r.closed > r.at + slop);
        console.log(`# slow clients: ${results.map((r) => `${r.what}: ${JSON.stringify(r.got)} and closed after ${r.closed} ms`).join("; ")}`);
        assert.deepEqual(wrong, [], "expected the statuses given, closed within " +
                         `${slop} ms after the limit (web/server/serve.cjs)`);
    });

    test("hundreds of idle connections keep no one waiting, and the server closes them in time", async () => {
        const idle = [];
        const closed = [];
        const start = Date.now();
        for (let i = 0; i < 300; ++i) {
            const socket = net.connect(server.port, "127.0.0.1");
            socket.on("error", () => {});
            socket.resume();  // read, so that the server's close is seen
            closed.push(new Promise((resolve) => socket.on("close", () => resolve(Date.now() - start))));
            // Half say nothing; half send half a request.
            if (i % 2)
                socket.write("GET /a.txt HTTP/1.1\r\nHost: 12");
            idle.push(socket);
        }
        try {
            await Promise.all(idle.map((s) => new Promise((resolve) => s.once("connect", resolve))));
            const good = await get(server.port, "/a.txt");
            assert.equal(good.responses[0]?.status, 200, `with 300 idle connections: ${good.how}; ${server.state()}`);
            const bound = limits.request + 3000;
            const times = await Promise.race([Promise.all(closed), sleep(bound).then(() => null)]);
            assert.ok(times, `idle connections still open after ${bound} ms (limits in web/server/serve.cjs)`);
            console.log(`# 300 idle connections closed by the server after ${Math.min(...times)} to ${Math.max(...times)} ms`);
        } finally {
            for (const s of idle)
                s.destroy();
        }
    });
});


