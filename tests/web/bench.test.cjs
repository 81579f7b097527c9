// The browser benchmark's pure parts (harness/browser/bench*.cjs): medians and
// ratios, the order of the rounds, the limits' judgement, the table's cells,
// its arguments, the hand-written pages placed in the staged site with
// compressed copies, and the first frame's timeline read from a trace
// (first-frame-trace.cjs).
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const {describe, test} = require("node:test");

const {parse} = require("../../harness/browser/bench.cjs");
const {limits, median, ratioOf, judge} = require("../../harness/browser/bench-limits.cjs");
const {inRounds} = require("../../harness/browser/bench-measure.cjs");
const {placeWithCopies} = require("../../harness/browser/bench-site.cjs");
const {cell, medianCell} = require("../../harness/browser/bench-table.cjs");
const where = "harness/browser/bench-limits.cjs";

describe("medians and ratios", () => {
    // [case, values, median], worked out by hand.
    const medians = [
        ["odd count, unsorted", [3, 1, 2], 2],
        ["even count: the middle two's mean", [4, 1, 3, 2], 2.5],
        ["one value", [37], 37],
        ["none", [], null],
    ];
    for (const [name, values, expected] of medians)
        test(`median: ${name}`, () => assert.equal(median(values), expected, `median of ${values} (${where})`));

    test("a ratio of means or of medians, missing values left out", () => {
        assert.equal(ratioOf([1, 3, null], [2]), 1);
        // Medians 40 and 50; the means would give 45.33 / 50.
        assert.equal(ratioOf([37, 59, 40], [50, undefined], median), 0.8);
    });

    test("no ratio where either side has no value or the second is 0", () => {
        assert.equal(ratioOf([], [2]), null);
        assert.equal(ratioOf([1], [null]), null);
        assert.equal(ratioOf([1], [0]), null);
    });
});

test("rounds repeat the order given", () => {
    assert.deepEqual(inRounds(["A", "H", "C", "C", "H", "A"], 2),
                     ["A", "H", "C", "C", "H", "A", "A", "H", "C", "C", "H", "A"]);
    assert.deepEqual(inRounds(["A", "S", "S", "A"], 1), ["A", "S", "S", "A"]);
});

describe("the limits", () => {
    const limit = (figure, build) => {
        const found = limits.find((l) => l.figure === figure && (!build || l.build === build));
        assert.ok(found, `no limit on ${figure} ${build ?? ""} in ${where}`);
        assert.ok(found.why, `the limit on ${figure} gives no reason (${where})`);
        return found;
    };
    const row = (build, fields) => ({program: "p", build, ...fields});
    const results = [
        // First frames: A's median 62 against H's 57 is 1.088 (PASS), though
        // A's mean 74 against H's 56.67 is 1.306.
        row("A", {firstFrame: 60, slowFrame: 230, scriptMs: 0.15, fps: {6: 59.9}}),
        row("A", {firstFrame: 100, slowFrame: 220, scriptMs: 0.15, fps: {6: 59.8}}),
        row("A", {firstFrame: 62, slowFrame: 210, scriptMs: 0.15, fps: {6: 59.0}}),
        row("H", {firstFrame: 55, slowFrame: 150, scriptMs: 0.1, fps: {6: 60}}),
        row("H", {firstFrame: 58, slowFrame: 160, scriptMs: 0.1, fps: {6: 60}}),
        row("H", {firstFrame: 57, slowFrame: 155, scriptMs: 0.1, fps: {6: 60}}),
        row("S", {firstFrame: 70, fps: {6: 57.9}}),
        row("S", {firstFrame: 70, fps: {6: 58.0}}),
    ];
    // [case, figure, build, engine, value, mark]
    const cases = [
        ["a first frame by its medians", "firstFrame", undefined, "chromium", 62 / 57, "PASS"],
        ["a first frame over its limit", "slowFrame", undefined, "chromium", 220 / 155, "over"],
        ["script a frame by its means: 1.5× against its 1.4", "scriptMs", undefined, "chromium", 1.5, "over"],
        ["a limit for another engine", "scriptMs", undefined, "firefox", null, null],
        ["a figure not measured", "handlerMs", undefined, "firefox", null, null],
        ["fps below its minimum", "fps6", "S", "chromium", 57.95, "under"],
        ["fps at 59.57, within the half frame allowed", "fps6", "A", "chromium", 59.566666666666666, "PASS"],
    ];
    for (const [name, figure, build, engine, value, mark] of cases) {
        test(name, () => {
            const judged = judge(limit(figure, build), engine, results, "p");
            assert.equal(judged.mark, mark, `${figure} ${build ?? ""} in ${engine}: ${JSON.stringify(judged)}`);
            if (value === null)
                assert.equal(judged.value, null);
            else
                assert.ok(Math.abs(judged.value - value) < 1e-9, `${figure}: ${judged.value}, expected ${value}`);
        });
    }

    test("the limits stated for the viewer pages", () => {
        const shown = Object.fromEntries(limits.map((l) => [`${l.figure} ${l.build ?? l.ratio.join("/")}`,
                                                                  l.max ?? l.min]));
        assert.deepEqual(shown, {"firstFrame A/H": 1.1, "slowFrame A/H": 1.1, "scriptMs A/H": 1.4, "taskMs A/H": 1.1,
                                 "handlerMs A/H": 1.4, "fps6 S": 58, "fps6 A": 59.5}, `the limits table in ${where}`);
    });
});

describe("the table's cells", () => {
    // [case, cell, values, digits, unit, shown], worked out by hand.
    const cells = [
        ["one value", cell, [2, 2.001], 1, "", "2.0"],
        ["a range, low to high", cell, [1.236, 1.234], 2, " ms", "1.23–1.24 ms"],
        ["no value: missing ones left out", cell, [null, undefined, NaN], 0, " ms", "—"],
        ["a first frame: the median, then the range", medianCell, [30, 10, 20], 0, " ms", "20 ms (10–30)"],
        ["a first frame measured once: the value alone", medianCell, [5, null], 0, " ms", "5 ms"],
    ];
    for (const [name, shown, values, digits, unit, expected] of cells) {
        test(name, () => assert.equal(shown(values, digits, unit), expected,
                                      `${shown.name}(${values}) (harness/browser/bench-table.cjs)`));
    }
});

test("the arguments: --rounds takes a count of 1 or more, 1 without it", () => {
    assert.equal(parse([]).rounds, 1);
    assert.equal(parse(["--rounds", "3", "--no-lighthouse"]).rounds, 3);
    for (const bad of [["--rounds", "0"], ["--rounds", "x"], ["--rounds"], ["--rounds", "-2"]])
        assert.equal(parse(bad), null, `${bad.join(" ")} should be refused`);
});

test("hand-written pages are placed with fresh compressed copies, the data file with none", (t) => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "bench-test-"));
    t.after(() => fs.rmSync(dir, {recursive: true, force: true}));
    // An earlier run's copy, stale, and one of a page now too small to
    // compress, which must go too.
    fs.writeFileSync(path.join(dir, "hand-p.html.br"), "stale");
    fs.writeFileSync(path.join(dir, "tiny.html.gz"), "stale");
    const html = `<!DOCTYPE html>\n<title>p</title>\n${"<p>the same line again</p>\n".repeat(200)}`;
    const bin = Buffer.from(Array.from({length: 4096}, (_, i) => i % 7));
    placeWithCopies(dir, {"hand-p.html": Buffer.from(html), "hand-p.bin": bin, "tiny.html": Buffer.from("x")});
    assert.equal(fs.readFileSync(path.join(dir, "hand-p.html"), "utf8"), html);
    assert.equal(zlib.brotliDecompressSync(fs.readFileSync(path.join(dir, "hand-p.html.br"))).toString(), html);
    assert.equal(zlib.gunzipSync(fs.readFileSync(path.join(dir, "hand-p.html.gz"))).toString(), html);
    assert.deepEqual(fs.readFileSync(path.join(dir, "hand-p.bin")), bin);
    const left = fs.readdirSync(dir).sort();
    assert.deepEqual(left, ["hand-p.bin", "hand-p.html", "hand-p.html.br", "hand-p.html.gz", "tiny.html"],
                     "the data file and a page too small to compress have no copies");
    // The server sends no copy older than its file.
    const mtime = (name) => fs.statSync(path.join(dir, name)).mtimeMs;
    for (const copy of ["hand-p.html.br", "hand-p.html.gz"])
        assert.ok(mtime(copy) >= mtime("hand-p.html"), `${copy} is older than hand-p.html`);
});

// A trace of a page's load, as Chromium writes one: events in microseconds,
// the page's main thread 1:1, another renderer 2:2.
describe("the first frame's timeline from a trace", () => {
    const {timeline, parse: parseTrace} = require("../../harness/browser/first-frame-trace.cjs");
    const at = (ms) => 1e6 + ms * 1000;
    const task = (ms, dur, pid = 1) => ({name: "RunTask", ph: "X", pid, tid: pid, ts: at(ms), dur: dur * 1000});
    const inside = (name, ms, dur, args) => ({name, ph: "X", pid: 1, tid: 1, ts: at(ms), dur: dur * 1000, args});
    const request = (id, url, ms) => ({name: "ResourceSendRequest", ts: at(ms), args: {data: {requestId: id, url}}});
    const finish = (id, ms) => ({name: "ResourceFinish", ts: at(ms), args: {data: {requestId: id}}});
    const events = [
        request("1", "http://127.0.0.1:1/page.html", 0),
        task(-5, 3),
        task(2, 4), inside("ParseHTML", 2, 4, {beginData: {url: "http://127.0.0.1:1/page.html"}}),
        inside("GLES2::GetString", 3, 2),
        task(10, 0.5),
        task(20, 6, 2),
        request("2", "http://127.0.0.1:1/page.wasm", 3), finish("2", 40),
        request("3", "http://127.0.0.1:1/late.js", 3), finish("3", 90),
        task(50, 8), inside("FireAnimationFrame", 50, 8),
        inside("GLES2Implementation::GetProgramiv", 51, 3),
        {name: "first-frame-end", ph: "R", pid: 1, tid: 1, ts: at(58)},
    ];
    const t = timeline(events, "page.html");
    test("the first frame is timed from the page's request", () =>
        assert.equal(t.first, 58, "first-frame-end at 58 ms after the request (first-frame-trace.cjs)"));
    test("the main thread's tasks are summed from the request on, other threads' left out", () =>
        assert.equal(t.totals.tasks, 12.5, "tasks of 4, 0.5 and 8 ms (first-frame-trace.cjs)"));
    test("the waits on the GPU process inside them are summed", () =>
        assert.equal(t.totals.gpu, 5, "GetString 2 ms and GetProgramiv 3 ms (first-frame-trace.cjs)"));
    test("files are listed that came before the first frame", () =>
        assert.deepEqual(t.files, ["page.wasm 3–40 ms"], "late.js ended after the first frame (first-frame-trace.cjs)"));
    test("a trace without the page's first frame is refused", () =>
        assert.throws(() => timeline(events.slice(0, -1), "page.html"), /no request, parse or first frame/));
    test("the arguments: pages by name (or none), --rounds a count, nothing else", () => {
        assert.deepEqual(parseTrace(["--rounds", "3", "a.html"]), {fast: false, rounds: 3, pages: ["a.html"]});
        assert.deepEqual(parseTrace([]), {fast: false, rounds: 1, pages: []}, "no page: every viewer's (first-frame-trace.cjs)");
        for (const bad of [["--rounds", "0", "a.html"], ["../x.html"], ["a.html", "--bogus"]])
            assert.equal(parseTrace(bad), null, `refused: ${bad.join(" ")} (first-frame-trace.cjs)`);
    });
});
