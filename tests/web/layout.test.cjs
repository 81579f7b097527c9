// The page on a screen narrower than the window: no horizontal scrolling,
// the canvas shown at the page's width while its drawing buffer keeps the
// window's size, so the picture is the same picture, smaller: in a narrow
// window in each engine, and in Chromium's phone emulation.
"use strict";
const assert = require("node:assert/strict");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

// 360 CSS pixels wide: a phone as Chromium emulates one (its layout
// viewport widens to fit content that overflows), and a narrow window.
const narrow = {
    "Chromium's phone emulation": {...web.phone, width: 360, height: 740},
    "a narrow window": {width: 360, height: 800},
};

// Why an engine cannot show the page so (a reason), or null.
function cannot(viewport) {
    if (viewport.hasTouch && web.lacks.phone)
        return `a phone (touch, a mobile viewport) is Chromium's emulation, which ${web.engine}'s driver lacks: ${web.lacks.phone}`;
    if (viewport.width < web.narrowest)
        return `${web.engine}'s window is at least ${web.narrowest} CSS pixels wide (its browser's toolbar)`;
    return null;
}

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// What the page shows: its width against the viewport's, the canvas's
// box and its drawing buffer.
const layout = (page) => page.evaluate(() => {
    const c = document.getElementById("canvas");
    const box = c.getBoundingClientRect();
    return {scrollWidth: document.documentElement.scrollWidth, innerWidth: window.innerWidth,
            right: box.right, shown: [box.width, box.height], attributes: [c.width, c.height],
            buffer: [window.Module.ctx.drawingBufferWidth, window.Module.ctx.drawingBufferHeight]};
});

for (const [program, {width: w, height: h}] of Object.entries(web.viewers)) {
    describe(program, () => {
        let wide;
        before(async () => {
            const page = await web.openViewer(browser, program);
            wide = await web.advance(page, 30);
            await page.close();
        });

        for (const [name, viewport] of Object.entries(narrow)) {
            test(`${name}, 360 wide: no horizontal scrolling, the canvas scaled with its buffer at ${w} × ${h}`, async (t) => {
                const reason = cannot(viewport);
                if (reason) {
                    t.skip(reason);
                    return;
                }
                const page = await web.openViewer(browser, program, {viewport});
                const picture = await web.advance(page, 30);
                for (const [size, width, height] of [["the window's size", w, h],
                                                      ["a size set in the page", w + 400, h - 100]]) {
                    if (width !== w) {
                        await page.evaluate((v, u) => {
                            document.getElementById("width").value = v;
                            document.getElementById("height").value = u;
                        }, String(width), String(height));
                        await web.click(page, "#size button[type=submit]");
                        await web.advance(page, 1);
                    }
                    const seen = await layout(page);
                    assert.equal(seen.innerWidth, 360, `${size}: the page is laid out ${seen.innerWidth} wide`);
                    assert.ok(seen.scrollWidth <= 360 && seen.right <= 360,
                              `${size}: the page scrolls sideways (${seen.scrollWidth} wide, canvas to ${seen.right})`);
                    assert.deepEqual({attributes: seen.attributes, buffer: seen.buffer},
                                     {attributes: [width, height], buffer: [width, height]}, size);
                    // Scaled, not cut or stretched: 16 px margins each side.
                    assert.ok(Math.abs(seen.shown[0] - 328) <= 1, `${size}: shown ${seen.shown[0]} wide`);
                    assert.ok(Math.abs(seen.shown[1] - seen.shown[0] * height / width) <= 1,
                              `${size}: shown ${seen.shown.join(" × ")} for ${width} × ${height}`);
                }
                assert.ok(web.samePicture(picture, wide), "the picture differs from the wide page's");
                assert.deepEqual(await web.problems(page), []);
                await page.close();
            });
        }
    });
}
