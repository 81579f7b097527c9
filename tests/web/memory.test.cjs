// The module's heap on a page drawn in software, in each engine: a large
// canvas takes its colours and depths (8 bytes a pixel), and the canvas
// brought back to the program's size gives them back. (The module's memory
// itself, WebAssembly's, never shrinks: what it grew to is kept for the
// heap to hand out again.)
"use strict";
const assert = require("node:assert/strict");
const {after, before, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

const largeSide = 4096;
const bytesPerPixel = 8;
// What a frame's own allocations may leave besides: a small share of the
// large picture's bytes.
const slackBytes = 1 << 20;

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// Two frames drawn at the canvas's size of the moment, then the heap in use.
const heapAfterFrames = (page) => page.evaluate(() => {
    for (let i = 0; i < 2; ++i) {
        window.steppedClock.idle(1);
        window.steppedClock.frame();
    }
    return window.Module._viewer_heap_in_use();
});

for (const program of Object.keys(web.viewers)) {
    test(`${program}'s module gives back a large canvas's picture when the canvas shrinks`, async (t) => {
        const page = await web.openViewer(browser, program, {drawing: "software"});
        const {width, height} = web.viewers[program];
        const start = await heapAfterFrames(page);
        await page.evaluate((side) => window.Module.setCanvasSize(side, side), largeSide);
        const large = await heapAfterFrames(page);
        await page.evaluate((w, h) => window.Module.setCanvasSize(w, h), width, height);
        const back = await heapAfterFrames(page);
        const memory = await page.evaluate(() => window.Module.HEAPU8?.length);
        await page.close();
        t.diagnostic(`${web.engine}: heap in use ${start} bytes at ${width} x ${height}, ${large} at ` +
                     `${largeSide} x ${largeSide}, ${back} back at ${width} x ${height}; ` +
                     `the module's memory ${memory} bytes`);

        const picture = largeSide * largeSide * bytesPerPixel;
        assert.ok(large >= picture,
                  `the heap held ${large} bytes at ${largeSide} x ${largeSide}, expected at least ` +
                  `${picture} for its picture: the page did not draw it in software`);
        assert.ok(back <= start + slackBytes,
                  `the module's heap in use: ${start} bytes at ${width} x ${height}, ${large} at ` +
                  `${largeSide} x ${largeSide}, ${back} back at ${width} x ${height}; expected at most ` +
                  `${start + slackBytes} (the picture's rows are given back in web/backends/soft_raster.c, softResize)`);
    });
}
