#!/usr/bin/env node
// A measurement, not a test: each viewer's frames and idle calls per second
// in one browser engine on the page's own clock (the animation frames of
// GLUT's loop, and the idle calls it reports in Module.glutLoop, over a
// fixed number of frames), and the time from navigation to the first frame
// drawn. Build the
// site (scripts/web) and the tools (scripts/web-test-tools) first.
// usage: harness/browser/rates.cjs chromium|firefox|webkit [RUNS]
"use strict";

const engines = require("./engines.cjs");
const [engine, runsText = "1"] = process.argv.slice(2);
if (!Object.hasOwn(engines, engine ?? "") || !/^[1-9][0-9]*$/.test(runsText)) {
    console.error("usage: harness/browser/rates.cjs chromium|firefox|webkit [RUNS]");
    process.exit(2);
}

// Frames left out at the start (start-up, first compiles), then measured.
const warmUp = 30;
const measured = 240;

// Runs in the page before its scripts: counts animation frames (GLUT's
// loop), reads its idle calls, notes when the first frame was drawn
// (milliseconds from navigation), and the time of the frames asked about.
function rateCounter() {
    const requestFrameBefore = window.requestAnimationFrame;
    let frames = 0;
    let drawing = 0;  // milliseconds inside the display handler's frames
    let firstFrame = null;
    const waits = [];
    window.requestAnimationFrame = (fn) => requestFrameBefore((time) => {
        ++frames;
        const before = performance.now();
        fn(time);
        const after = performance.now();
        drawing += after - before;
        firstFrame ??= after;
        for (const w of waits.filter((x) => frames >= x.frames))
            w.resolve({frames, idles: window.Module.glutLoop.idleCalls, drawing, firstFrame,
                       time: performance.now()});
    });
    window.rateCounter = {
        // Resolves once that many frames have been drawn.
        at: (n) => new Promise((resolve) => waits.push({frames: n, resolve})),
    };
}

async function measure() {
    const web = require("./browser.cjs");
    const browser = await web.startBrowser();
    try {
        for (let run = 1; run <= Number(runsText); ++run) {
            for (const program of Object.keys(web.viewers)) {
                const page = await web.watchedPage(browser);
                await web.goto(page, browser.url(`${program}.html`), [rateCounter]);
                const start = await page.evaluate((n) => window.rateCounter.at(n), warmUp);
                const end = await page.evaluate((n) => window.rateCounter.at(n), warmUp + measured);
                const problems = await web.problems(page);
                await page.close();
                if (problems.length)
                    throw new Error(`${program}: ${problems.join("; ")}`);
                const seconds = (end.time - start.time) / 1000;
                const frames = end.frames - start.frames;
                const idles = end.idles - start.idles;
                console.log(`${engine} ${program}: first frame ${end.firstFrame.toFixed(0)} ms after ` +
                            `navigation, ${(frames / seconds).toFixed(1)} frames/s, ` +
                            `${(idles / seconds).toFixed(0)} idle calls/s, ` +
                            `${(idles / frames).toFixed(2)} idle calls per frame, ` +
                            `${((end.drawing - start.drawing) / frames).toFixed(2)} ms in display ` +
                            `per frame, over ${measured} frames`);
            }
        }
    } finally {
        await browser.close();
    }
}

require("./relaunch.cjs").relaunch(__filename, engine, "rates");
measure().catch((e) => {
    console.error(`rates: ${e.message}`);
    process.exit(1);
});
