// Frames and idle calls per second of each viewer in headless Chromium on the
// page's own clock: GLUT's idle timer and the browser's animation frames,
// counted as they run, over a fixed number of frames.
"use strict";
const assert = require("node:assert/strict");
const {after, before, test} = require("node:test");
const web = require("./browser.cjs");

// Frames left out at the start (start-up, first compiles), then measured.
const warmUp = 30;
const measured = 240;

let chromium;
before(async () => { chromium = await web.startBrowser(); });
after(async () => { await chromium?.close(); });

// Runs in the page before its scripts: counts the callbacks of timers (GLUT's
// idle handler is the only one) and animation frames (its display handler)
// and notes the time of the frames a test asks about.
function rateCounter() {
    const setTimeoutBefore = window.setTimeout;
    const requestFrameBefore = window.requestAnimationFrame;
    let idles = 0;
    let frames = 0;
    let drawing = 0;  // milliseconds inside the display handler's frames
    const waits = [];
    window.setTimeout = (fn, delay, ...args) =>
        setTimeoutBefore((...a) => { ++idles; fn(...a); }, delay, ...args);
    window.requestAnimationFrame = (fn) => requestFrameBefore((time) => {
        ++frames;
        const before = performance.now();
        fn(time);
        drawing += performance.now() - before;
        for (const w of waits.filter((x) => frames >= x.frames))
            w.resolve({frames, idles, drawing, time: performance.now()});
    });
    window.rateCounter = {
        // Resolves once that many frames have been drawn.
        at: (n) => new Promise((resolve) => waits.push({frames: n, resolve})),
    };
}

for (const program of Object.keys(web.viewers)) {
    test(`${program}: idle calls and frames per second`, async (t) => {
        const page = await web.watchedPage(chromium);
        await page.evaluateOnNewDocument(rateCounter);
        await page.goto(chromium.url(`${program}.html`), {waitUntil: "load"});
        const start = await page.evaluate((n) => window.rateCounter.at(n), warmUp);
        const end = await page.evaluate((n) => window.rateCounter.at(n), warmUp + measured);
        await page.close();
        const seconds = (end.time - start.time) / 1000;
        const fps = (end.frames - start.frames) / seconds;
        const idlesPerSecond = (end.idles - start.idles) / seconds;
        const frames = end.frames - start.frames;
        t.diagnostic(`${program}: ${fps.toFixed(1)} frames/s, ${idlesPerSecond.toFixed(0)} idle ` +
                     `calls/s, ${((end.idles - start.idles) / frames).toFixed(2)} idle calls per ` +
                     `frame, ${((end.drawing - start.drawing) / frames).toFixed(2)} ms in display ` +
                     `per frame, over ${measured} frames`);
        assert.deepEqual(page.problems, []);
        // GLUT posts a redisplay from each idle call and draws once per
        // animation frame, so idle calls never fall behind frames.
        assert.ok(end.idles - start.idles >= end.frames - start.frames,
                  `${end.idles - start.idles} idle calls for ${end.frames - start.frames} frames`);
    });
}
