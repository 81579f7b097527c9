// scripts/web as a command, before it builds anything: each bad argument
// named with the usage and status 2, and --serve on a busy port refused at
// once with a free port to use.
"use strict";
const assert = require("node:assert/strict");
const net = require("node:net");
const path = require("node:path");
const {spawn} = require("node:child_process");
const {test} = require("node:test");

const script = path.resolve(__dirname, "../../scripts/web");
const usage = "usage: scripts/web [--serve [--lan] [PORT]]";

function run(args) {
    return new Promise((resolve) => {
        const child = spawn(script, args, {stdio: ["ignore", "pipe", "pipe"]});
        let stdout = "";
        let stderr = "";
        child.stdout.on("data", (d) => { stdout += d; });
        child.stderr.on("data", (d) => { stderr += d; });
        const timer = setTimeout(() => child.kill("SIGKILL"), 60000);
        child.on("exit", (code, signal) => {
            clearTimeout(timer);
            resolve({status: signal ?? code, stdout, stderr});
        });
    });
}

test("each bad argument is named, with the usage, status 2", async () => {
    const cases = [
        [["foo"], "unknown argument 'foo'"],
        [["--bogus"], "unknown option '--bogus'"],
        [["--serve", "abc"], "unknown argument 'abc'"],
        [["--serve", "0"], "'0' is not a port (1 to 65535)"],
        [["--serve", "65536"], "'65536' is not a port (1 to 65535)"],
        [["--serve", "8080", "8081"], "one port only: '8080' and '8081'"],
        [["8080"], "a port ('8080') goes with --serve"],
        [["--lan"], "--lan goes with --serve"],
    ];
    const wrong = [];
    for (const [args, message] of cases) {
        const got = await run(args);
        const want = `web: ${message}\n${usage}\n`;
        if (got.status !== 2 || got.stderr !== want)
            wrong.push(`scripts/web ${args.join(" ")}: status ${got.status}, said ${JSON.stringify(got.stderr)}; ` +
                       `expected 2 and ${JSON.stringify(want)}`);
    }
    assert.deepEqual(wrong, []);
});

test("--help prints the usage, status 0", async () => {
    assert.deepEqual(await run(["--help"]), {status: 0, stdout: `${usage}\n`, stderr: ""});
});

for (const lan of [false, true]) {
    test(`--serve${lan ? " --lan" : ""} on a busy port stops before the build and names a free port`, async () => {
        const holder = net.createServer();
        await new Promise((resolve) => holder.listen(0, "127.0.0.1", resolve));
        const port = holder.address().port;
        try {
            const got = await run(["--serve", ...(lan ? ["--lan"] : []), String(port)]);
            assert.equal(got.status, 1, got.stderr);
            const m = got.stderr.match(/port (\d+) is free: scripts\/web --serve (--lan )?(\d+)\n$/);
            assert.ok(m, `no free port offered: ${got.stderr}`);
            assert.ok(Number(m[1]) > port && m[3] === m[1] && Boolean(m[2]) === lan, got.stderr);
            assert.match(got.stderr, new RegExp(`web: port ${port} on ${lan ? "this machine's addresses" : "127\\.0\\.0\\.1"} is in use`));
            assert.doesNotMatch(got.stderr, /building the site/, "it built first");
        } finally {
            holder.close();
        }
    });
}
