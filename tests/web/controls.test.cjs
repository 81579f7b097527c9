// The page's own controls, in each engine: each key of the table as a
// button that a click (or, in Chromium's phone emulation, a tap) turns into
// the same key for GLUT as typing it; the buttons' size and accessible
// names; keys typed into the size fields kept there, and sizes the canvas
// cannot take refused with a word; the picture saved as a PNG file; and
// the Pause button, which holds the orbit (the page starts paused where the
// system asks for reduced motion) while the programs' keys keep their effect.
"use strict";
const assert = require("node:assert/strict");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

// Every key of each table, stop and go first, then an axis key: the stop
// must hold the picture and the go move it again.
const steering = Object.fromEntries(Object.entries(web.viewers).map(([p, v]) => [p, v.steering]));

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// The phone is Chromium's emulation (touch events, a mobile viewport 390 ×
// 844 at device scale 3), as the tests ask for it; engines.cjs says why
// another engine's driver lacks it.
const phoneOnly = (t) => {
    if (!web.lacks.phone)
        return false;
    t.skip(`a phone (touch, 390 × 844, device scale 3) is Chromium's emulation, which ${web.engine}'s driver lacks: ${web.lacks.phone}`);
    return true;
};

const focused = (page) => page.evaluate(() => document.activeElement?.id ?? null);

// The pictures after 30 idle calls and then each key in turn, every key
// sent by `send` and followed by some idle calls.
async function course(page, program, send) {
    const {stop, go, rest} = steering[program];
    await web.advance(page, 30);
    const pictures = {};
    await send(stop);
    pictures.stopped = await web.advance(page, 1);
    pictures.held = await web.advance(page, 5);
    await send(go);
    pictures.going = await web.advance(page, 5);
    for (const key of rest) {
        await send(key);
        pictures[key] = await web.advance(page, 10);
    }
    return pictures;
}

function assertSameCourse(got, typed, how) {
    assert.ok(web.samePicture(got.stopped, got.held), `the picture moved after the stop key's ${how}`);
    assert.ok(!web.samePicture(got.going, got.held), `the picture stayed after the go key's ${how}`);
    for (const [step, picture] of Object.entries(typed))
        assert.ok(web.samePicture(got[step], picture), `after ${step}: the ${how} and the typed key differ`);
}

for (const program of Object.keys(steering)) {
    describe(program, () => {
        let typed;
        before(async () => {
            const page = await web.openViewer(browser, program);
            typed = await course(page, program, (key) => web.press(page, key));
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });

        test("clicking a key's button steers as typing the key, and gives the canvas the focus", async () => {
            const page = await web.openViewer(browser, program);
            const clicked = await course(page, program, async (key) => {
                await web.click(page, `button[data-key="${key}"]`);
                assert.equal(await focused(page), "canvas", `focus after clicking ${key}`);
            });
            assertSameCourse(clicked, typed, "click");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });

        test("in Chromium's phone emulation, tapping a key's button steers as typing the key", async (t) => {
            if (phoneOnly(t))
                return;
            const page = await web.openViewer(browser, program, {viewport: web.phone});
            const seen = await page.evaluate(() => ({
                touch: "ontouchstart" in document.documentElement,
                width: window.innerWidth, ratio: window.devicePixelRatio}));
            assert.deepEqual(seen, {touch: true, width: web.phone.width, ratio: web.phone.deviceScaleFactor});
            const tapped = await course(page, program, async (key) => {
                await page.tap(`button[data-key="${key}"]`);
                assert.equal(await focused(page), "canvas", `focus after tapping ${key}`);
            });
            assertSameCourse(tapped, typed, "tap");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });

        for (const [where, viewport] of [["on a desktop", null], ["in Chromium's phone emulation", web.phone]]) {
            test(`${where}, the key buttons are at least 44 × 44 CSS pixels, named by their key and described by their row`, async (t) => {
                if (viewport && phoneOnly(t))
                    return;
                const page = await web.openViewer(browser, program, {viewport});
                const buttons = await page.evaluate(() => [...document.querySelectorAll("table.keys th button[data-key]")]
                    .map((b) => {
                        const box = b.getBoundingClientRect();
                        const described = (b.getAttribute("aria-describedby") ?? "").split(" ").filter(Boolean)
                            .map((id) => document.getElementById(id)?.textContent).join(" ");
                        return {key: b.dataset.key, text: b.textContent, width: box.width, height: box.height,
                                row: b.closest("tr").querySelector("td").textContent, described};
                    }));
                for (const seen of buttons) {
                    assert.equal(seen.text, seen.key, "a button's text is its key");
                    assert.ok(seen.width >= 44 && seen.height >= 44,
                              `${where}, ${seen.key} is ${seen.width} × ${seen.height} CSS pixels`);
                    // The row's words are said once, as the button's
                    // description and in their cell, not in its name too.
                    const expected = {role: "button", name: seen.key};
                    assert.deepEqual(await web.accessible(page, `button[data-key="${seen.key}"]`, expected),
                                     expected, `${where}: the button ${seen.key} as a screen reader hears it`);
                    assert.equal(seen.described, seen.row, `${where}: the button ${seen.key}'s description ` +
                                 "(cmake/ViewerFacts.cmake's key table)");
                }
                const {stop, go, rest} = steering[program];
                assert.deepEqual(buttons.map((b) => b.key).sort(), [stop, go, ...rest].sort(), `${where}: the keys`);
                await page.close();
            });
        }

        test("keys typed into the width field stay in the field", async () => {
            const page = await web.openViewer(browser, program);
            const plain = await web.openViewer(browser, program);
            await web.advance(page, 30);
            await web.advance(plain, 30);
            // A click reaches only the page in front.
            await page.bringToFront();
            await web.click(page, "#width");
            // The stop key and every other key of the table, in both cases.
            await web.press(page, "nbjkimxyzNBJKIMXYZ");
            assert.equal(await focused(page), "width");
            for (const n of [1, 60])
                assert.ok(web.samePicture(await web.advance(page, n), await web.advance(plain, n)),
                          `the keys typed into the field reached the program (${n} idle calls on)`);
            // Digits are the field's own: typed there, then Enter resizes.
            await page.evaluate(() => document.getElementById("width").select());
            await web.press(page, "640");
            assert.equal(await page.evaluate(() => document.getElementById("width").value), "640");
            await web.press(page, ["Enter"]);
            const wide = await web.advance(page, 1);
            assert.deepEqual([wide.width, wide.height], [640, web.viewers[program].height]);
            assert.deepEqual(await web.problems(page), []);
            await page.close();
            await plain.close();
        });

        // What the size fields cannot give the canvas: each refused with its
        // word beside the fields, the field marked invalid, the canvas kept.
        const refused = [
            // Chromium keeps no letters in a number field, so they leave it empty.
            ["letters", "abc", "500", /The width is (not a number|empty)\./],
            ["an empty field", "", "500", /The width is empty\./],
            ["a fraction", "250.5", "500", /The width, 250\.5, is not a whole number of pixels\./],
            ["below the least size", "1", "1", /The width, 1 pixel, is not between 100 and 4096\. The height, 1 pixel, is not between 100 and 4096\./],
            ["beyond the greatest", "500", "5000", /The height, 5000 pixels, is not between 100 and 4096\./],
        ];
        test("a size the canvas cannot take is refused with a word beside the fields, and the canvas kept", async () => {
            const {width, height} = web.viewers[program];
            const page = await web.openViewer(browser, program);
            await web.advance(page, 1);
            for (const [what, w, h, words] of refused) {
                await page.bringToFront();
                await web.click(page, "#width");
                await page.evaluate(() => document.getElementById("width").select());
                // Typed, so that letters reach a number field as a person's would.
                await web.press(page, w === "" ? ["Backspace"] : w);
                await page.evaluate((v) => { document.getElementById("height").value = v; }, h);
                await web.click(page, "#size button[type=submit]");
                const seen = await page.evaluate(() => ({
                    problem: document.getElementById("size-problem").textContent,
                    invalid: ["width", "height"].map((id) => document.getElementById(id).getAttribute("aria-invalid")),
                    size: [window.Module.canvas.width, window.Module.canvas.height],
                }));
                assert.match(seen.problem, words, `${what}: the word beside the fields (web/pages/viewer.js)`);
                assert.deepEqual(seen.size, [width, height], `${what}: the canvas's size`);
                assert.ok(seen.invalid.includes("true"), `${what}: no field marked invalid`);
            }
            // The size button puts the window's size back and clears the word.
            await web.click(page, "#reset");
            const cleared = await page.evaluate(() => document.getElementById("size-problem").textContent);
            assert.equal(cleared, "", "the word after the size button");
            const name = `Resize to ${width} × ${height} px`;
            assert.deepEqual(await web.accessible(page, "#reset", {role: "button", name}), {role: "button", name},
                             "the size button says what it does (web/pages/viewer.html.in)");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });

        // Paused, no frame comes by itself: the save asks for one.
        for (const way of ["moving", "paused"]) {
            test(`the save button downloads the canvas's own picture as a PNG file, the orbit ${way}`, async () => {
                const page = await web.openViewer(browser, program);
                await page.evaluate(catchDownloads);
                await web.advance(page, 30);
                await web.press(page, steering[program].stop);
                const held = await web.advance(page, 1);
                if (way === "paused")
                    await web.click(page, "#motion");
                await web.click(page, "#save");
                assert.equal(await focused(page), "canvas", "focus after the save button");
                // The picture is taken from the next frame drawn.
                if (way === "paused")
                    assert.equal(await page.evaluate(() => window.steppedClock.frameLater(0)), 0, "idle calls, paused");
                else
                    assert.ok(web.samePicture(await web.advance(page, 1), held), "the stopped picture moved");
                await web.waitFor(page, () => window.downloads.length > 0, 10000);
                const files = await page.evaluate(() => Promise.all(window.downloads));
                assert.deepEqual(files.map((f) => f.name), [`${program}.png`], "the files downloaded");
                const saved = web.readPng(`${program}.png`, Buffer.from(files[0].data, "base64"));
                assert.deepEqual([saved.width, saved.height],
                                 [web.viewers[program].width, web.viewers[program].height]);
                const clear = saved.alpha ? saved.alpha.filter((a) => a !== 255).length : 0;
                assert.equal(clear, 0, `${program}.png has ${clear} pixels that are not opaque`);
                assert.ok(web.samePicture(saved, held),
                          `${program}.png differs from the canvas in ${differing(saved, held)} pixels`);
                assert.deepEqual(await web.problems(page), []);
                await page.close();
            });
        }
    });
}

// The page's state of motion: the Pause button's aria-pressed, the live
// text, and the stepped clock's count of idle calls and frames asked for.
const motionState = (page) => page.evaluate(() => ({
    pressed: document.getElementById("motion").getAttribute("aria-pressed"),
    text: document.getElementById("orbit-text").textContent,
    idleCalls: window.steppedClock.state().idleCalls,
    framesAsked: window.steppedClock.state().frames,
    displays: window.Module.glutLoop.frames,
}));
// A second of the page's clock (250 cadences of GLUT's loop) run through
// whatever frames were asked for: the idle calls they made.
const aSecondLater = (page) => page.evaluate(() => window.steppedClock.frameLater(1000));
const paused = /Paused/;
const whereMotion = "(web/pages/viewer.js's pause, web/glut/glut_loop.js's pause)";

for (const program of Object.keys(steering)) {
    describe(`${program}, its motion`, () => {
        test("Pause holds the orbit (no idle call, no frame asked for, the picture still) and keys still steer it; pressed again, it goes on as if never paused", async () => {
            const {go} = steering[program];
            const page = await web.openViewer(browser, program);
            const plain = await web.openViewer(browser, program);
            await web.advance(page, 30);
            await web.advance(plain, 30);
            await page.bringToFront();
            const before = await motionState(page);
            assert.deepEqual([before.pressed, paused.test(before.text)], ["false", false],
                             `before the press: aria-pressed and no pause in "${before.text}"`);
            await web.click(page, "#motion");
            assert.equal(await focused(page), "canvas", "focus after a click on Pause");
            const calls = await aSecondLater(page);
            const held = await motionState(page);
            // The camera moves in idle calls alone, and no frame redraws it.
            assert.deepEqual({calls, framesAsked: held.framesAsked, displays: held.displays, pressed: held.pressed},
                             {calls: 0, framesAsked: 0, displays: before.displays, pressed: "true"},
                             `a second paused: idle calls, frames asked for, aria-pressed ${whereMotion}`);
            assert.match(held.text, paused, "the live text says it is paused");
            // A key while paused changes the orbit and its words, not the picture.
            await web.press(page, steering[program].rest[0]);
            await plain.bringToFront();
            await web.press(plain, steering[program].rest[0]);
            await page.bringToFront();
            const steered = await motionState(page);
            assert.notEqual(steered.text, held.text, "the live text after a key while paused");
            assert.match(steered.text, paused, "the live text after a key while paused");
            assert.equal(await aSecondLater(page), 0, "idle calls after a key while paused");
            assert.equal((await motionState(page)).displays, before.displays, "frames drawn after a key while paused");
            // Pressed again by the keyboard (Enter on the button), it goes on.
            await page.evaluate(() => document.getElementById("motion").focus());
            await web.press(page, ["Enter"]);
            const going = await motionState(page);
            assert.deepEqual([going.pressed, paused.test(going.text)], ["false", false],
                             `after Enter on Pause again: "${going.text}"`);
            for (const n of [1, 20]) {
                const [a, b] = [await web.advance(page, n), await web.advance(plain, n)];
                assert.ok(web.samePicture(a, b), `${n} idle calls after going on, the picture differs ` +
                          "from a page never paused given the same key");
            }
            await web.press(page, go);
            assert.deepEqual(await web.problems(page), []);
            await page.close();
            await plain.close();
        });
    });
}

// Under prefers-reduced-motion: reduce, as each engine's driver sets it
// (harness/browser/drivers/): Chromium's emulation of media features,
// Firefox's ui.prefersReducedMotion, WebKitGTK's gtk-enable-animations.
describe("with the system asking for reduced motion", () => {
    let calm;
    before(async () => { calm = await web.startBrowser({reducedMotion: true}); });
    after(async () => { await calm?.close(); });
    for (const program of Object.keys(steering)) {
        test(`${program} starts paused with its first picture drawn, says why, and Pause starts the orbit`, async (t) => {
            const page = await web.openViewer(calm, program);
            if (!await page.evaluate(() => matchMedia("(prefers-reduced-motion: reduce)").matches)) {
                t.skip(`${web.engine}'s driver did not make the page see prefers-reduced-motion: reduce ` +
                       "(harness/browser/drivers/)");
                await page.close();
                return;
            }
            // The first frame, asked for at the start, draws the programs' first
            // picture, from the camera they start with, and makes no idle call.
            const first = await page.evaluate(() => {
                const calls = window.steppedClock.frameLater(0);
                const p = window.steppedClock.pixels();
                return {calls, width: p.width, height: p.height, rgb: p.rgb};
            });
            assert.equal(first.calls, 0, `idle calls made by the first frame, paused at the start ${whereMotion}`);
            const start = {width: first.width, height: first.height, rgb: Buffer.from(first.rgb, "base64")};
            // The same as a moving page's first picture (the programs' own, from
            // the camera they start with: the desktop tool draws none before an
            // idle call), and a picture, not a cleared buffer.
            const moving = await web.openViewer(browser, program);
            const firstMoving = await web.advance(moving, 0);
            await moving.close();
            await page.bringToFront();
            assert.ok(web.samePicture(start, firstMoving), "the first picture, paused at the start, differs " +
                      "from a moving page's first");
            const background = web.viewers[program].background;
            let drawn = 0;
            for (let i = 0; i < start.rgb.length; i += 3)
                drawn += start.rgb[i] !== background[0] || start.rgb[i + 1] !== background[1] ||
                    start.rgb[i + 2] !== background[2] ? 1 : 0;
            assert.ok(drawn > 1000, `the first picture has ${drawn} pixels not of the background`);
            assert.equal(await aSecondLater(page), 0, `idle calls in a second, paused at the start ${whereMotion}`);
            const held = await motionState(page);
            assert.deepEqual({pressed: held.pressed, framesAsked: held.framesAsked, idleCalls: held.idleCalls},
                             {pressed: "true", framesAsked: 0, idleCalls: 0}, `paused at the start ${whereMotion}`);
            assert.match(held.text, /Paused, as this device asks for reduced motion: press Pause to start the orbit\.$/,
                         "the live text at the start (web/pages/viewer.js)");
            await web.click(page, "#motion");
            const going = await motionState(page);
            assert.deepEqual([going.pressed, paused.test(going.text)], ["false", false], `after Pause: "${going.text}"`);
            assert.ok(!web.samePicture(await web.advance(page, 20), start), "20 idle calls after Pause: the picture stayed");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });
    }
});

// Runs in the page: a link followed to download a file (as the save button
// does) hands the file to the test instead of the engine's download, which
// no driver of all three engines can direct to a folder: the file's name
// and its bytes (base64) in window.downloads, as promises.
function catchDownloads() {
    window.downloads = [];
    const follow = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
        if (!this.hasAttribute("download")) {
            follow.call(this);
            return;
        }
        const name = this.download;
        window.downloads.push(fetch(this.href).then((r) => r.arrayBuffer()).then((bytes) => {
            let text = "";
            const all = new Uint8Array(bytes);
            for (let i = 0; i < all.length; i += 0x8000)
                text += String.fromCharCode.apply(null, all.subarray(i, i + 0x8000));
            return {name, data: btoa(text)};
        }));
    };
}

function differing(a, b) {
    let n = 0;
    for (let i = 0; i < Math.min(a.rgb.length, b.rgb.length); i += 3) {
        if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2])
            ++n;
    }
    return n;
}
