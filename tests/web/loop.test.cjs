// The page's GLUT loop (web/glut/glut_loop.js) without a browser: how many idle
// calls a frame makes for the time it holds, at every display rate and
// after a long gap, and the README's words on the pace made from it and
// from the facts tables' first steps.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const {describe, test} = require("node:test");

const root = path.resolve(__dirname, "../..");
const loopFile = "web/glut/glut_loop.js";

// The library's entries as Emscripten's mergeInto receives them.
function library() {
    let entries = null;
    new Function("mergeInto", "LibraryManager", fs.readFileSync(path.join(root, loopFile), "utf8"))(
        (_, given) => { entries = given; }, {library: {}});
    return entries;
}
const pace = library().$glutPace;

describe("idle calls a frame", () => {
    // [next call due, frame's time] → [calls, next due], all milliseconds,
    // worked out by hand at 4 ms a call.
    const cases = [
        ["before the first call is due", 4, 0, 0, 4],
        ["just before it", 4, 3.999, 0, 4],
        ["when it is due", 4, 4, 1, 8],
        ["a 60 Hz frame after the start", 4, 16.667, 4, 20],
        ["the next 60 Hz frame: the 0.667 ms left carried", 20, 33.333, 4, 36],
        ["a 120 Hz frame", 8, 8.333, 1, 12],
        ["the most a frame makes, all due", 4, 100, 25, 104],
        ["one beyond the most: dropped, the next due a cadence on", 4, 104, 25, 108],
        ["a tab shown after 10 minutes", 4, 600004, 25, 600008],
        ["a clock gone back", 100, 50, 0, 100],
        ["no time (NaN)", 4, NaN, 0, 4],
    ];
    for (const [what, next, now, calls, after] of cases) {
        test(what, () => {
            assert.deepEqual(pace.due(next, now), {calls, next: after},
                             `due(${next}, ${now}) in ${loopFile}: expected ${calls} calls, next at ${after}`);
        });
    }

    // A second of frames at each rate, the loop started at 0 (its first call
    // due at 4): 250 calls in all, each frame the calls its time holds.
    for (const hz of [30, 60, 90, 120, 144, 240]) {
        test(`250 calls in the first second of frames at ${hz} Hz`, () => {
            let next = pace.cadence;
            let calls = 0;
            let most = 0;
            for (let frame = 1; frame <= hz; ++frame) {
                const due = pace.due(next, frame * 1000 / hz);
                next = due.next;
                calls += due.calls;
                most = Math.max(most, due.calls);
            }
            assert.equal(calls, 250, `${hz} Hz: expected 250 idle calls in 1 s (${loopFile}), made ${calls}`);
            assert.ok(most <= Math.ceil(250 / hz), `${hz} Hz: ${most} calls in one frame, ` +
                      `expected at most ${Math.ceil(250 / hz)}`);
        });
    }
});

// The README tells the pace as a user reads it: steps a second, and the
// time of one turn at the first speed in each viewer, its steps as the
// program adds them (worked out from its table's start.step, as the README's
// "(720 steps of half a degree)" is) at the loop's cadence.
const {loadTables} = require(path.join(root, "facts/model.cjs"));
for (const table of loadTables(path.join(root, "viewers.json")).programs) {
    test(`the README's pace is the loop's cadence and ${table.program}'s first step's turn`, () => {
        const perSecond = 1000 / pace.cadence;
        const readme = fs.readFileSync(path.join(root, "README.md"), "utf8").replace(/\s+/g, " ");
        const steps = table.firstStep.stepsOfATurn;
        const turn = (steps / perSecond).toFixed(1);
        const sentence = `${perSecond} steps a second`;
        assert.ok(readme.includes(sentence), `README.md lacks "${sentence}" (${loopFile}'s cadence)`);
        const words = `one turn at the first speed takes ${turn} seconds`;
        assert.ok(readme.includes(words), `README.md lacks "${words}" (${steps} steps of ${table.program}'s ` +
                  `first step, ${table.file}'s start.step, at ${perSecond} a second, ${loopFile}'s cadence)`);
    });
}
