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
// box and its drawing buffer (WebGL's; drawn in software, the size of the
// 2D context's picture, read back).
const layout = (page) => page.evaluate(() => {
    const c = document.getElementById("canvas");
    const box = c.getBoundingClientRect();
    const gl = window.viewerDrawing === "software" ? null : window.Module.ctx;
    const drawn = gl ? null : c.getContext("2d").getImageData(0, 0, c.width, c.height);
    return {scrollWidth: document.documentElement.scrollWidth, innerWidth: window.innerWidth,
            right: box.right, shown: [box.width, box.height], attributes: [c.width, c.height],
            buffer: gl ? [gl.drawingBufferWidth, gl.drawingBufferHeight] : [drawn.width, drawn.height]};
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

// A phone's screen, held upright and sideways: the whole canvas and every
// key button in sight together, with nothing scrolled, and the keys that
// stop and restart the orbit tapped there (clicked where the engine's
// driver has no phone) without the page scrolling. Chromium emulates the
// phone; Firefox and WebKit give a window of the size, where they can.
const phones = {"360 × 740": [360, 740], "390 × 844": [390, 844]};
const screens = Object.entries(phones).flatMap(([name, [w, h]]) => [
    [`${name} upright`, {width: w, height: h}],
    [`${name} sideways`, {width: h, height: w}],
]);
const onScreen = (page) => page.evaluate(() => {
    const box = (e) => {
        const r = e.getBoundingClientRect();
        return {what: e.id, left: r.left, top: r.top, right: r.right, bottom: r.bottom};
    };
    return {scroll: [window.scrollX, window.scrollY], viewport: [window.innerWidth, window.innerHeight],
            boxes: [box(document.getElementById("canvas")),
                    ...[...document.querySelectorAll("button[data-key]")].map(box)]};
});
function assertAllInSight(seen, where) {
    const [w, h] = seen.viewport;
    assert.deepEqual(seen.scroll, [0, 0], `${where}: the page is scrolled`);
    const out = seen.boxes.filter((b) => b.left < 0 || b.top < 0 || b.right > w || b.bottom > h)
        .map((b) => `${b.what} at ${[b.left, b.top, b.right, b.bottom].map(Math.round).join(", ")}`);
    assert.deepEqual(out, [], `${where}: out of the ${w} × ${h} screen (web/pages/viewer.css's .stage)`);
}

for (const [program, facts] of Object.entries(web.viewers)) {
    describe(`${program} on a phone's screen`, () => {
        for (const [name, size] of screens) {
            test(`${name}: the canvas and every key button in sight at once, the orbit stopped and restarted there`, async (t) => {
                const viewport = web.lacks.phone ? size
                    : {...web.phone, ...size, isLandscape: size.width > size.height};
                const reason = cannot(viewport);
                if (reason) {
                    t.skip(reason);
                    return;
                }
                const page = await web.openViewer(browser, program, {viewport});
                await web.advance(page, 30);
                assertAllInSight(await onScreen(page), name);
                const press = (key) => web.lacks.phone ? web.click(page, `button[data-key="${key}"]`)
                    : page.tap(`button[data-key="${key}"]`);
                const {stop, go} = facts.steering;
                for (const key of stop)
                    await press(key);
                const held = await web.advance(page, 1);
                assert.ok(web.samePicture(await web.advance(page, 10), held), `${name}: the picture moved after ${stop}`);
                await press(go);
                assert.ok(!web.samePicture(await web.advance(page, 5), held), `${name}: the picture stayed after ${go}`);
                assertAllInSight(await onScreen(page), `${name}, after the taps`);
                assert.deepEqual(await web.problems(page), []);
                await page.close();
            });
        }
    });
}
