// The site's server as a user runs it (node web/server/serve.cjs) while clients
// flood it with empty lines, which a request may begin with: the flooders
// are refused once their bytes pass the head's limit, and a normal GET
// meanwhile is answered as quickly as on a quiet server. Loopback only, the
// flood bounded in time and bytes (tests/web/server-flooder.cjs).
"use strict";
const assert = require("node:assert/strict");
const path = require("node:path");
const {spawn} = require("node:child_process");
const {after, before, describe, test} = require("node:test");
const {startServer, stopServer, exchange, get, fixtureSite} = require("./server-client.cjs");
const {maxHeadBytes} = require("../../web/server/request-head.cjs");

const flooder = path.join(__dirname, "server-flooder.cjs");
const floodConnections = 100;
const floodMs = 4000;
const floodBytes = 64 * 1024 ** 3;
const floodMost = 50000;
// A normal GET during the flood is answered within this many milliseconds
// at the 99th percentile, beyond the same GET's 99th percentile on the quiet
// server in the same run (what the machine's load costs it anyway).
const allowedMs = 100;
const samples = 200;

// Milliseconds from connecting to the whole answer of GET /a.txt, for each
// of count GETs one after another (stopping early once until() holds), and
// how many were not answered 200.
async function timedGets(port, count, until = () => false) {
    const times = [];
    let failed = 0;
    for (let i = 0; i < count && !until(); ++i) {
        const start = process.hrtime.bigint();
        const got = await get(port, "/a.txt");
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
        if (got.responses[0]?.status !== 200)
            ++failed;
    }
    return {times, failed};
}

const percentile = (times, p) => {
    const sorted = [...times].sort((a, b) => a - b);
    return sorted[Math.max(0, Math.ceil(p * sorted.length) - 1)];
};
const summary = ({times, failed}) => `${times.length} GETs, ${failed} not answered 200, median ` +
    `${percentile(times, 0.5).toFixed(1)} ms, 99th percentile ${percentile(times, 0.99).toFixed(1)} ms, ` +
    `longest ${Math.max(...times).toFixed(1)} ms`;

describe("a flood of empty lines", () => {
    let fixture;
    let server;
    before(async () => {
        fixture = fixtureSite();
        server = await startServer(fixture.site);
    });
    after(async () => {
        await stopServer(server);
        fixture?.remove();
    });

    test(`empty lines count toward the head's ${maxHeadBytes} bytes: past them, 431 and the connection closed`,
         async () => {
        const lines = "\r\n".repeat(maxHeadBytes / 2 + 1);
        const result = await exchange(server.port, [lines, "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"],
                                      {wait: 5000, done: (r, closed) => closed});
        assert.deepEqual([result.responses.map((r) => r.status), result.how], [[431], "done"],
                         `${lines.length} bytes of empty lines, then a GET: expected 431 and a close ` +
                         `(web/server/request-head.cjs), got ${JSON.stringify(String(result.received).slice(0, 120))}`);
        const within = await exchange(server.port, ["\r\n".repeat(100) + "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"],
                                      {wait: 5000, methods: ["GET"], done: (r) => r.length === 1});
        assert.equal(within.responses[0]?.status, 200, "100 empty lines before a GET: the GET answered");
    });

    test(`while ${floodConnections} connections flood it with empty lines, a GET is answered within ` +
         `${allowedMs} ms (99th percentile, beyond the quiet server's), and at once after`, {timeout: 120000}, async () => {
        const quiet = await timedGets(server.port, samples);
        const child = spawn(process.execPath, [flooder, String(server.port), String(floodConnections), String(floodMs),
                                               String(floodBytes), String(floodMost)], {stdio: ["ignore", "pipe", "inherit"]});
        let out = "";
        let exited = false;
        const ended = new Promise((resolve) => child.on("exit", () => {
            exited = true;
            resolve();
        }));
        child.stdout.on("data", (d) => { out += d; });
        try {
            await new Promise((resolve) => {
                const look = () => (out.includes("flooding") || exited ? resolve() : setTimeout(look, 10));
                look();
            });
            const flooded = await timedGets(server.port, samples * 10, () => exited);
            await ended;
            const next = await timedGets(server.port, 1);
            const tally = out.split("\n").filter((l) => l.startsWith("{")).at(-1);
            console.log(`# quiet: ${summary(quiet)}`);
            console.log(`# flooded (${tally}): ${summary(flooded)}`);
            console.log(`# the GET just after the flood: ${next.times[0].toFixed(1)} ms`);
            const bound = allowedMs + percentile(quiet.times, 0.99);
            assert.ok(percentile(flooded.times, 0.99) <= bound,
                      `expected the 99th percentile of a GET's time during the flood within ${bound.toFixed(1)} ms ` +
                      `(${allowedMs} ms beyond the quiet server's), got: ${summary(flooded)}; quiet: ${summary(quiet)} ` +
                      "(the head's reading: web/server/serve.cjs, web/server/request-head.cjs)");
            assert.equal(flooded.failed, 0, `GETs not answered 200 during the flood: ${summary(flooded)}`);
            assert.ok(flooded.times.length >= 20, `only ${flooded.times.length} GETs in the flood's ${floodMs} ms: ` +
                      summary(flooded));
            assert.ok(next.failed === 0 && next.times[0] <= bound,
                      `the GET just after the flood: ${next.times[0].toFixed(1)} ms, expected within ${bound.toFixed(1)} ms`);
        } finally {
            child.kill("SIGKILL");
            await ended;
        }
    });
});
