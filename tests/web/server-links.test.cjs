// The site's server as a user runs it (node web/server/serve.cjs) while a folder
// of the site is swapped for a link out of it and back, again and again,
// and clients fetch a file in that folder: no answer may be the file
// outside. And the race is shown to see the fault it is for: a copy of the
// server whose open follows links (the check after the open taken out of a
// copy of web/server/site-files.cjs) leaks within the same bounds.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {spawn} = require("node:child_process");
const {test} = require("node:test");
const {startServer, stopServer, get, secretMark, serveScript} = require("./server-client.cjs");

const swapper = path.join(__dirname, "server-swapper.cjs");
// The race's bounds: requests in all, clients at once, and how long.
const requests = 20000;
const clients = 16;
const raceMs = 20000;
// How long the swapper leaves the folder, and the link, in place.
const holdMs = Number(process.env.HOLD ?? 0.2);
const insideMark = "the file inside the site";

// A site whose folder e/ holds passwd, and a folder outside it holding a
// passwd of its own with the mark.
function raceSite() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-serve-race-"));
    fs.mkdirSync(path.join(dir, "site", "e"), {recursive: true});
    fs.mkdirSync(path.join(dir, "outside"));
    fs.writeFileSync(path.join(dir, "site", "index.html"), "<!DOCTYPE html><title>index</title>\n");
    fs.writeFileSync(path.join(dir, "site", "e", "passwd"), `${insideMark}\n`);
    fs.writeFileSync(path.join(dir, "outside", "passwd"), `${secretMark}\n`);
    return dir;
}

// Runs the race against the server at script (web/server/serve.cjs or a copy):
// clients fetch /e/passwd while the swapper swaps site/e for a link to
// outside/, up to the bounds, or until the first leak if told. Resolves
// with the tally of answers: inside, leaked, 404 and anything else.
async function race(script, {untilLeak = false} = {}) {
    const dir = raceSite();
    const server = await startServer(path.join(dir, "site"), {script});
    const child = spawn(process.execPath, [swapper, path.join(dir, "site", "e"), path.join(dir, "outside"),
                                           String(raceMs), "10000000", String(holdMs)], {stdio: ["ignore", "pipe", "inherit"]});
    let swaps = "";
    child.stdout.on("data", (d) => { swaps += d; });
    let exited = false;
    const ended = new Promise((resolve) => child.on("exit", () => {
        exited = true;
        resolve();
    }));
    const tally = {inside: 0, leaked: 0, 404: 0, other: 0};
    let sent = 0;
    const worker = async () => {
        while (sent < requests && !exited && !(untilLeak && tally.leaked)) {
            ++sent;
            const got = (await get(server.port, "/e/passwd")).responses[0];
            const body = String(got?.body ?? "");
            if (body.includes(secretMark))
                ++tally.leaked;
            else if (got?.status === 200 && body === `${insideMark}\n`)
                ++tally.inside;
            else if (got?.status === 404)
                ++tally[404];
            else
                ++tally.other;
        }
    };
    try {
        await Promise.all(Array.from({length: clients}, worker));
    } finally {
        child.kill("SIGTERM");
        await ended;
        await stopServer(server);
        fs.rmSync(dir, {recursive: true, force: true});
    }
    return {...tally, swaps: Number(swaps) || "stopped"};
}

test(`a folder swapped for a link out of the site while ${clients} clients fetch a file in it: ` +
     `no answer of up to ${requests} is the file outside`, {timeout: raceMs + 60000}, async (t) => {
    const tally = await race(serveScript);
    console.log(`# web/server/serve.cjs: ${JSON.stringify(tally)}`);
    assert.equal(tally.leaked, 0, `answers with the file outside the site: ${JSON.stringify(tally)} ` +
                 "(the open of a site's file: web/server/site-files.cjs)");
    assert.equal(tally.other, 0, `answers neither the file inside nor 404: ${JSON.stringify(tally)}`);
    // Both seen, or the swaps and the requests did not meet on this machine.
    if (tally.inside === 0 || tally[404] === 0)
        t.skip(`the race cannot judge: the swaps did not interleave with the requests ${JSON.stringify(tally)}`);
});

// The fault planted in a copy of web/: the descriptor's path no longer
// checked after the open, and the open no longer refusing a link.
const plants = [
    ["openedPath(fd, (unlinked, where) => {", "((then) => then(null, real))((unlinked, where) => {"],
    [" | fs.constants.O_NOFOLLOW", ""],
];

test("the race sees a server that opens the file with links followed (a planted copy leaks)",
     {timeout: raceMs + 60000}, async () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-serve-planted-"));
    try {
        const web = path.join(copy, "web");
        fs.cpSync(path.dirname(serveScript), web, {recursive: true, filter: (f) => !f.includes(`${path.sep}pages`)});
        const files = path.join(web, "site-files.cjs");
        let text = fs.readFileSync(files, "utf8");
        for (const [from, to] of plants) {
            assert.ok(text.includes(from), `the planted fault no longer applies: web/server/site-files.cjs has no ` +
                      `${JSON.stringify(from)}; change the plants in tests/web/server-links.test.cjs`);
            text = text.replace(from, to);
        }
        fs.writeFileSync(files, text);
        const tally = await race(path.join(web, "serve.cjs"), {untilLeak: true});
        console.log(`# the planted copy: ${JSON.stringify(tally)}`);
        assert.ok(tally.leaked > 0, `a server that opens with links followed leaked nothing within the race's ` +
                  `bounds (${requests} requests, ${raceMs} ms): ${JSON.stringify(tally)}; the race in ` +
                  "tests/web/server-links.test.cjs no longer sees the fault");
    } finally {
        fs.rmSync(copy, {recursive: true, force: true});
    }
});
