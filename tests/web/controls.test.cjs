// The page's own controls, in each engine: each key of the table as a
// button that a click (or, in Chromium's phone emulation, a tap) turns into
// the same key for GLUT as typing it; the buttons' size and accessible
// names; keys typed into the size fields kept there; and the picture saved
// as a PNG file.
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

        test("the save button downloads the canvas's own picture as a PNG file", async () => {
            const page = await web.openViewer(browser, program);
            await page.evaluate(catchDownloads);
            await web.advance(page, 30);
            await web.press(page, steering[program].stop);
            const held = await web.advance(page, 1);
            await web.click(page, "#save");
            assert.equal(await focused(page), "canvas", "focus after the save button");
            // The picture is taken from the next frame drawn.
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
    });
}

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
