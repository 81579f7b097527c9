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
// The share the rate may miss the cadence's by: a call or two at each end
// of the stretch, and a frame held up past the most one frame makes
// (100 ms) on a loaded machine.
const slack = 0.04;

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// Runs in the page before its scripts: counts the timers armed, which the
// loop should arm none of.
function timerCount() {
    const before = window.setTimeout;
    window.timersArmed = 0;
    window.setTimeout = (...args) => {
        ++window.timersArmed;
        return before(...args);
    };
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
                         cadence: loop.cadence, timers: window.timersArmed});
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

for (const program of Object.keys(web.viewers)) {
    test(`${program} makes one idle call per cadence of GLUT's loop, in ${web.engine}`, async (t) => {
        const page = await web.watchedPage(browser);
        await web.goto(page, browser.url(`${program}.html`), [timerCount]);
        const start = await atFrame(page, warmUp);
        const end = await atFrame(page, warmUp + measured);
        const seconds = (end.now - start.now) / 1000;
        const rate = (end.calls - start.calls) / seconds;
        const expected = 1000 / end.cadence;
        t.diagnostic(`${rate.toFixed(1)} idle calls a second, ${((end.frames - start.frames) / seconds).toFixed(1)} ` +
                     `frames a second`);
        assert.ok(Math.abs(rate - expected) <= expected * slack,
                  `${web.engine}, ${program}: ${rate.toFixed(1)} idle calls a second over ` +
                  `${end.frames - start.frames} frames in ${seconds.toFixed(2)} s; expected ${expected} ` +
                  `(within ${slack * 100} %), one per cadence of ${end.cadence} ms in web/glut/glut_loop.js`);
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
