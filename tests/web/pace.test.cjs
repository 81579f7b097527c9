// The orbit's pace on the browser's own clock, in each engine: each viewer
// page's idle calls a second (one orbit step each) against the cadence of
// GLUT's loop (web/glut/glut_loop.js), over frames drawn, with no timer armed;
// and, on the stepped clock, the bounded catch-up after a long gap.
"use strict";
const assert = require("node:assert/strict");
const {after, before, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

// Frames left out (start-up, first compiles), then measured: about two
// seconds at 60 Hz.
const warmUp = 20;
const measured = 120;

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// Runs in the page before its scripts: counts the timers armed, which the
// loop should arm none of; and logs each animation frame the page is given,
// as its time (what every callback of that frame, GLUT's loop's among them,
// is handed) and the loop's idle calls and frames once the frame's callbacks
// have run.
function frameWatch() {
    const before = window.setTimeout;
    window.timersArmed = 0;
    window.setTimeout = (...args) => {
        ++window.timersArmed;
        return before(...args);
    };
    const request = window.requestAnimationFrame.bind(window);
    window.framesSeen = [];
    window.requestAnimationFrame = (callback) => request((time) => {
        try {
            callback(time);
        } finally {
            const loop = window.Module?.glutLoop;
            const log = window.framesSeen, last = log[log.length - 1];
            const entry = {time, calls: loop ? loop.idleCalls : 0, frames: loop ? loop.frames : 0};
            if (last && last.time === time)
                log[log.length - 1] = entry;
            else
                log.push(entry);
        }
    });
}

// Resolves, in the page, at the animation frame after the loop's frame
// count reached n: its idle calls so far and the time then; or, after 600
// frames more of the page's own without it, with what the loop says
// (nothing: a page without the build's loop).
const atFrame = async (page, n) => {
    const seen = await page.evaluate((frames) => new Promise((resolve) => {
        let looks = 0;
        const look = () => {
            const loop = window.Module?.glutLoop;
            if (loop && loop.frames >= frames)
                resolve({calls: loop.idleCalls, frames: loop.frames, now: performance.now(),
                         cadence: loop.cadence, most: loop.most, timers: window.timersArmed});
            else if (++looks > frames + 600)
                resolve({stalled: true, loop: loop ? {...loop} : null});
            else
                requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
    }), n);
    assert.ok(!seen.stalled, `${web.engine}: GLUT's loop (Module.glutLoop, web/glut/glut_loop.js) drew no ` +
              `${n} frames in ${n + 600} of the page's: ${JSON.stringify(seen.loop)}`);
    return seen;
};

// The idle calls the loop's design promises over the frames given (each
// {time} in ms, the first where the stretch starts): each frame makes one
// call for each cadence of time since the last call, carried over from frame
// to frame, and at most `most`, the time beyond those dropped. Counted
// without the carry: each interval's time at one call a cadence, no more
// than `most` calls' worth; the carry moves that by less than a call at each
// end, and by less than one at each frame that reaches the cap (where the
// carry is dropped), which the returned slack counts.
function promised(frames, cadence, most) {
    let calls = 0, capped = 0;
    for (let i = 1; i < frames.length; ++i) {
        const interval = frames[i].time - frames[i - 1].time;
        calls += Math.min(interval, most * cadence) / cadence;
        if (interval > (most - 1) * cadence)
            ++capped;
    }
    return {calls, capped, slack: 2 + capped};
}

for (const program of Object.keys(web.viewers)) {
    test(`${program} makes the idle calls GLUT's loop promises over the frames drawn, in ${web.engine}`, async (t) => {
        const page = await web.watchedPage(browser);
        await web.goto(page, browser.url(`${program}.html`), [frameWatch]);
        await atFrame(page, warmUp);
        const end = await atFrame(page, warmUp + measured);
        const log = await page.evaluate(() => window.framesSeen);
        // The stretch: from the first frame the page was given after the
        // loop's warmUp-th to the last it was given before the test read it.
        const first = log.findIndex((f) => f.frames >= warmUp);
        const frames = log.slice(first);
        assert.ok(first >= 0 && frames.length > 1 && frames[frames.length - 1].frames >= warmUp + measured,
                  `${web.engine}, ${program}: the page's frames (window.framesSeen of this test's frameWatch) ` +
                  `hold no stretch from the loop's frame ${warmUp} to ${warmUp + measured}: ${JSON.stringify(log.slice(-3))}`);
        const made = frames[frames.length - 1].calls - frames[0].calls;
        const seconds = (frames[frames.length - 1].time - frames[0].time) / 1000;
        const expected = promised(frames, end.cadence, end.most);
        t.diagnostic(`${made} idle calls over ${frames.length - 1} of the page's frames in ${seconds.toFixed(2)} s ` +
                     `(${((frames.length - 1) / seconds).toFixed(1)} a second, ${expected.capped} of them ` +
                     `${(end.most - 1) * end.cadence} ms or more after the last); promised ${expected.calls.toFixed(1)}`);
        assert.ok(Math.abs(made - expected.calls) <= expected.slack,
                  `${web.engine}, ${program}: ${made} idle calls over ${frames.length - 1} frames in ` +
                  `${seconds.toFixed(2)} s; expected ${expected.calls.toFixed(1)} (within ${expected.slack} calls): ` +
                  `one per cadence of ${end.cadence} ms, at most ${end.most} a frame (web/glut/glut_loop.js)`);
        assert.equal(end.timers, 0, `${web.engine}, ${program}: timers armed by the page; GLUT's loop arms none`);
        assert.deepEqual(await web.problems(page), []);
        await page.close();
    });
}

// A tab hidden for ten minutes draws no frames; shown again, its first
// frame makes the most one frame makes, not 150 000 calls, and the loop
// goes on at its cadence from there.
for (const program of Object.keys(web.viewers)) {
    test(`${program} catches up by at most one frame's calls after ten minutes unseen, in ${web.engine}`, async () => {
        const page = await web.openViewer(browser, program);
        await web.advance(page, 3);
        const seen = await page.evaluate(() => {
            const made = window.steppedClock.frameLater(10 * 60 * 1000);
            window.steppedClock.advance(4);
            return {made, most: window.Module.glutLoop.most, cadence: window.Module.glutLoop.cadence};
        });
        assert.equal(seen.made, seen.most, `${web.engine}, ${program}: idle calls in the first frame after ` +
                     `10 minutes; expected the most a frame makes (${seen.most}, web/glut/glut_loop.js), ` +
                     `not one per ${seen.cadence} ms`);
        assert.deepEqual(await web.problems(page), []);
        await page.close();
    });
}
