// web/server/serve.cjs as a command: each reason it cannot start in one line and
// a status, --check-port (what scripts/web runs before it builds), --lan
// tried on this machine's own addresses only, special files in the site
// never opened, and the server at its descriptor limit.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const {execFileSync} = require("node:child_process");
const {after, before, describe, test} = require("node:test");
const {startServer, stopServer, runServe, exchange, get, fixtureSite, residentKB, sleep, copyServer, closedToOthers} =
    require("./server-client.cjs");

const isRoot = process.getuid() === 0;
// A port below this needs root (Linux's net.ipv4.ip_unprivileged_port_start).
const firstOpenPort = Number(fs.readFileSync("/proc/sys/net/ipv4/ip_unprivileged_port_start", "utf8"));

// A listener on a free loopback port, for "in use".
async function takenPort() {
    const holder = net.createServer();
    await new Promise((resolve) => holder.listen(0, "127.0.0.1", resolve));
    return holder;
}

describe("the command's start-up errors: one line, a status, no stack", () => {
    let fixture;
    let holder;
    before(async () => {
        fixture = fixtureSite();
        holder = await takenPort();
    });
    after(() => {
        holder?.close();
        fixture?.remove();
    });

    // args, or a function of (site, busy port); status; what its message says.
    const cases = [
        ["no such site", () => ["/no/such/dir", "0"], 1, /^serve: no site at \/no\/such\/dir: no such folder/],
        ["a site that is a file", (site) => [path.join(site, "a.txt"), "0"], 1, /is a file, not the site's folder/],
        ["a port in use", (site, busy) => [site, String(busy)], 1, /port \d+ on 127\.0\.0\.1 is in use by another program; port \d+ is free/],
        ["a port that is no number", (site) => [site, "abc"], 2, /"abc" is not a port/],
        ["a port over 65535", (site) => [site, "70000"], 2, /"70000" is not a port/],
        ["an unknown option", (site) => [site, "--bogus"], 2, /unknown option --bogus/],
        ["no site given", () => [], 2, /a site's folder/],
        ["--check-port on a port in use", (site, busy) => ["--check-port", String(busy)], 1, /is in use by another program; port \d+ is free/],
    ];
    for (const [what, args, status, message] of cases) {
        test(`${what}: status ${status} and one line saying so`, async () => {
            const run = await runServe(args(fixture.site, holder.address().port));
            const lines = run.stderr.trim().split("\n").filter((l) => !l.startsWith("usage:"));
            assert.equal(run.status, status, `status (stderr: ${run.stderr})`);
            assert.equal(lines.length, 1, `one line expected, got: ${run.stderr}`);
            assert.match(lines[0], message);
            assert.doesNotMatch(run.stderr, /\n\s+at /, "a stack trace");
        });
    }

    // Refused needs a port below the unprivileged ones and a user it is
    // refused to: as root, the command is run as nobody, from a copy of the
    // server's files beside the fixture, as nobody may not be able to read
    // the checkout (under a folder only its owner may enter).
    test("a port refused to the user: status 1 and one line naming a free port", {
        skip: firstOpenPort <= 1 ? "every port is open to every user on this machine" : false,
    }, async (t) => {
        fs.chmodSync(fixture.dir, 0o755);
        const script = isRoot ? copyServer(path.join(fixture.dir, "web")) : undefined;
        const closed = isRoot && [script, process.execPath].map(closedToOthers).find(Boolean);
        if (closed) {
            t.skip(`nobody, whom the command is run as, may not enter ${closed}`);
            return;
        }
        const prefix = isRoot ? ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] : [];
        const run = await runServe([fixture.site, String(firstOpenPort - 1)], {prefix, script});
        assert.equal(run.status, 1, run.stderr);
        assert.match(run.stderr.trim(), /^serve: port \d+ on 127\.0\.0\.1 is refused to this user \(ports below 1024 need root\); port \d+ is free$/);
    });

    test("--help prints the usage and what each option does, status 0; with more, status 2", async () => {
        const help = await runServe(["--help"]);
        assert.equal(help.status, 0, help.stderr);
        assert.equal(help.stderr, "");
        assert.match(help.stdout, /^usage: node web\/server\/serve\.cjs SITE \[PORT\] \[--lan\] \| --check-port PORT \[--lan\] \| --help\n/);
        for (const option of ["--lan", "--check-port", "--help"])
            assert.match(help.stdout, new RegExp(`\n  ${option} +\\S`), `--help says what ${option} does (web/server/serve-command.cjs)`);
        const more = await runServe(["--help", fixture.site]);
        assert.deepEqual([more.status, more.stderr.split("\n")[0]], [2, "serve: --help is given alone"]);
    });

    test("--check-port on a free port: status 0, nothing said", async () => {
        const free = await takenPort();
        const port = free.address().port;
        await new Promise((resolve) => free.close(resolve));
        const run = await runServe(["--check-port", String(port)]);
        assert.deepEqual([run.status, run.stderr], [0, ""]);
    });
});

// This machine's own addresses besides loopback (IPv4: what a phone uses).
const ownAddresses = Object.values(os.networkInterfaces()).flat()
    .filter((e) => e && !e.internal && e.family === "IPv4").map((e) => e.address);

describe("--lan: the machine's addresses as well, only when asked", {
    skip: ownAddresses.length ? false : "this machine has no address besides loopback",
}, () => {
    let fixture;
    before(() => { fixture = fixtureSite(); });
    after(() => fixture?.remove());

    for (const lan of [true, false]) {
        test(lan ? "with --lan, each own address is served and printed" : "without it, only 127.0.0.1 answers", async () => {
            const server = await startServer(fixture.site, {args: lan ? ["--lan"] : []});
            try {
                await sleep(100);  // for the addresses' lines
                for (const address of ownAddresses) {
                    const got = await get(server.port, "/a.txt", {host: address});
                    if (lan) {
                        assert.equal(got.responses[0]?.status, 200, `${address}: ${got.how}`);
                        assert.ok(server.stdout.includes(`http://${address}:${server.port}/`), server.stdout);
                    } else {
                        assert.deepEqual([got.how, got.received.length], ["closed", 0], `${address} answered`);
                    }
                }
                assert.equal((await get(server.port, "/a.txt")).responses[0]?.status, 200, "on 127.0.0.1");
                assert.match(server.stderr, lan ? /every address of this machine as well: open http:\/\//
                    : /on this machine only \(127\.0\.0\.1\)/);
            } finally {
                await stopServer(server);
            }
        });
    }
});

describe("special files in a copy of the site are 404 and never opened", () => {
    let fixture;
    let server;
    let listener;
    const special = {"fifo": "a FIFO", "zero": "a link to /dev/zero", "socket": "a socket"};
    before(async () => {
        fixture = fixtureSite();
        execFileSync("mkfifo", [path.join(fixture.site, "fifo")]);
        fs.symlinkSync("/dev/zero", path.join(fixture.site, "zero"));
        listener = net.createServer().listen(path.join(fixture.site, "socket"));
        // A device of the site's own needs root, and a container may refuse
        // it even then; the link to /dev/zero stands for devices meanwhile.
        try {
            execFileSync("mknod", [path.join(fixture.site, "null-device"), "c", "1", "3"], {stdio: "ignore"});
            special["null-device"] = "a character device";
        } catch {
            console.log("# no device made in the site: mknod was refused");
        }
        server = await startServer(fixture.site);
    });
    after(async () => {
        await stopServer(server);
        listener?.close();
        fixture?.remove();
    });

    test("each asked for ten times at once: 404 each, the server's descriptors never on them, then a.txt", async () => {
        const before = residentKB(server.child.pid);
        const names = Object.keys(special);
        const results = await Promise.all(names.flatMap((name) => Array.from({length: 10}, () => get(server.port, `/${name}`))));
        const opened = fs.readdirSync(`/proc/${server.child.pid}/fd`).map((fd) => {
            try {
                return fs.readlinkSync(`/proc/${server.child.pid}/fd/${fd}`);
            } catch {
                return "";
            }
        }).filter((target) => names.some((n) => target.endsWith(`/${n}`)) || target === "/dev/zero");
        const statuses = [...new Set(results.map((r) => r.responses[0]?.status ?? r.how))];
        assert.deepEqual(statuses, [404], `for ${Object.values(special).join(", ")}`);
        assert.deepEqual(opened, [], "descriptors of the server's on special files");
        // No reader has the FIFO open: a writer that will not wait is refused.
        assert.throws(() => fs.openSync(path.join(fixture.site, "fifo"), fs.constants.O_WRONLY | fs.constants.O_NONBLOCK),
                      {code: "ENXIO"});
        const good = await get(server.port, "/a.txt");
        assert.equal(good.responses[0]?.status, 200, server.state());
        const grown = residentKB(server.child.pid) - before;
        assert.ok(grown < 10 * 1024, `grew by ${grown} KB`);
    });
});

describe("the server at its file descriptor limit", () => {
    let fixture;
    let server;
    const limit = 64;
    before(async () => {
        fixture = fixtureSite();
        server = await startServer(fixture.site, {prefix: ["prlimit", `--nofile=${limit}:${limit}`]});
    });
    after(async () => {
        await stopServer(server);
        fixture?.remove();
    });

    test(`three times its ${limit} descriptors in connections at once: each answered 200 or 503, or closed; ` +
         "then served as before", async () => {
        const count = 3 * limit;
        const tally = {};
        const results = await Promise.all(Array.from({length: count}, () => exchange(
            server.port, ["GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"],
            {wait: 8000, done: (r) => r.length === 1})));
        for (const r of results) {
            const how = r.responses[0]?.status ?? (r.received.length ? "part of an answer" : r.how);
            tally[how] = (tally[how] ?? 0) + 1;
        }
        console.log(`# ${count} connections to a server of ${limit} descriptors: ${JSON.stringify(tally)}; ` +
                    `it said: ${JSON.stringify(server.stderr.trim())}`);
        const unexpected = Object.keys(tally).filter((k) => !["200", "503", "closed"].includes(k));
        assert.deepEqual(unexpected, [], `answers other than 200, 503 or a close: ${JSON.stringify(tally)}`);
        assert.ok(tally[200] > 0, "none answered");
        await sleep(200);
        const good = await get(server.port, "/a.txt");
        assert.equal(good.responses[0]?.status, 200, `after: ${good.how}; the server is ${server.state()}`);
        assert.ok(server.stderr.trim().split("\n").length <= 2, `said more than twice: ${server.stderr}`);
    });
});
