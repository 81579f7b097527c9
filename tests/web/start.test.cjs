// The page as it starts, in each engine: what shows in the canvas's place
// before the program draws (on a slow link: Chromium's emulation, and in
// every engine the module's download held back by the tests' front until
// the page has been looked at), the keys pressed meanwhile, which reach the
// program once it listens, and a WebGL context lost at each moment of the
// start, which the page draws on from in software and takes back when the
// browser restores it. The choices are web/pages/viewer.html.in's head and
// placeholder and web/pages/viewer.js's start and loss handling.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

let browser;
before(async () => { browser = await web.startBrowser({held: true}); });
after(async () => { await browser?.close(); });

// Chromium's emulation of a slow link, as a phone's may be: 400 ms each
// way, 1.5 Mbit/s down.
async function slowLink(page) {
    if (web.engine === "chromium")
        await page.emulateNetworkConditions({download: 1.5e6 / 8, upload: 0.75e6 / 8, latency: 400});
}

// What the canvas's place shows: the placeholder's box against the
// canvas's, whether it is laid out, its words and the keys it says it kept.
const placeholder = (page) => page.evaluate(() => {
    const box = (id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return [r.x, r.y, r.width, r.height].map(Math.round);
    };
    const keys = document.getElementById("starting-keys");
    return {canvas: box("canvas"), shown: box("starting"), laidOut: box("starting")[3] > 0,
            words: document.querySelector("#starting span").textContent,
            keys: keys.hidden ? null : keys.textContent,
            orbit: document.getElementById("orbit-text").textContent};
});

// The share of the element's pixels, as the engine shows them, within 4
// levels of the colour given.
async function shareOf(page, selector, rgb) {
    const file = path.join(os.tmpdir(), `viewers-start-${process.pid}.png`);
    try {
        await web.screenshot(page, selector, file);
        const shot = web.readPng(file);
        let near = 0;
        for (let p = 0; p < shot.width * shot.height; ++p)
            if ([0, 1, 2].every((c) => Math.abs(shot.rgb[p * 3 + c] - rgb[c]) <= 4))
                ++near;
        return near / (shot.width * shot.height);
    } finally {
        fs.rmSync(file, {force: true});
    }
}

// The agreement of a page's picture with the desktop program's after as
// many idle calls, against the pictures' floor (pictures.test.cjs).
function agreesWithDesktop(program, picture, calls, when) {
    const file = path.join(os.tmpdir(), `viewers-start-${process.pid}-${program}.ppm`);
    try {
        web.desktopPicture(program, [calls], file);
        const share = web.compare(picture, file, {tolerance: 4}).agreement;
        assert.ok(share >= 0.99, `${when}: ${(share * 100).toFixed(2)} % of pixels within 4 levels of the ` +
                                 `desktop's after ${calls} idle calls, below the pictures' floor of 99 % ` +
                                 "(pictures.test.cjs)");
    } finally {
        fs.rmSync(file, {force: true});
    }
}

// The page loaded with the module's code held back at the tests' front:
// its script, style and the module's script have come, the code has not.
async function openHeld(program, preload = []) {
    const page = await web.watchedPage(browser);
    await slowLink(page);
    const release = browser.hold(`${program}.wasm`);
    try {
        await web.goto(page, browser.url(`${program}.html`), [web.steppedClock, ...preload]);
        await web.waitFor(page, () => window.viewerStart?.wired === true);
    } catch (e) {
        release();
        throw e;
    }
    return {page, release};
}

// Runs in the page before its scripts: WebGL's context is lost as soon as
// the layer's program has been sent to be linked, while the backend
// prepares.
function loseWhileLinking() {
    const link = WebGLRenderingContext.prototype.linkProgram;
    WebGLRenderingContext.prototype.linkProgram = function (program) {
        link.call(this, program);
        WebGLRenderingContext.prototype.linkProgram = link;
        const lose = this.getExtension("WEBGL_lose_context");
        window.lostForTest = {canvas: this.canvas, lose, event: new Promise((resolve) => {
            this.canvas.addEventListener("webglcontextlost", resolve, {once: true});
        })};
        lose.loseContext();
    };
}

// The page's own canvas's context lost (WEBGL_lose_context), once the
// browser has said so; false where the engine offers no such extension.
const loseContext = (page) => page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const lose = canvas.getContext("webgl")?.getExtension("WEBGL_lose_context");
    if (!lose)
        return false;
    window.lostForTest = {canvas, lose, event: new Promise((resolve) => {
        canvas.addEventListener("webglcontextlost", resolve, {once: true});
    })};
    lose.loseContext();
    return window.lostForTest.event.then(() => true);
});

const drawingWords = (page) => page.evaluate(() => ({
    drawing: window.viewerDrawing, failure: window.viewerFailure ?? null,
    words: document.getElementById("software").hidden ? null : document.getElementById("software").textContent,
    original: document.getElementById("canvas") === window.lostForTest?.canvas}));

for (const [program, facts] of Object.entries(web.viewers)) {
    describe(program, () => {
        // Keys that change what is drawn: the axis key away from the start's
        // axis (a button), and a speed key typed twice.
        const [away, speed = away] = facts.steering.rest;

        test("on a slow link its place shows the window's size in the background colour and 'Starting' until the first frame, and keeps the keys pressed meanwhile", async () => {
            const {page, release} = await openHeld(program);
            let early, kept, share;
            try {
                early = await placeholder(page);
                share = await shareOf(page, "#starting", facts.background);
                await web.click(page, "#canvas");
                await web.press(page, [speed, speed]);
                await web.click(page, `#key-${away}`);
                kept = await placeholder(page);
            } finally {
                release();
            }
            // Before the first frame: the placeholder over the canvas, at its
            // size, mostly the scene's background colour around its words.
            assert.deepEqual({laidOut: early.laidOut, shown: early.shown, words: early.words, keys: early.keys},
                             {laidOut: true, shown: early.canvas, words: `Starting ${program}…`, keys: null},
                             "the placeholder before the module came (web/pages/viewer.html.in, viewer.css)");
            assert.ok(share >= 0.6, `${(share * 100).toFixed(1)} % of the placeholder is ${program}'s background ` +
                                    `colour ${facts.background.join(" ")} (${facts.file}); expected at least 60 %`);
            assert.deepEqual({keys: kept.keys, orbit: kept.orbit},
                             {keys: `Keys kept until it starts: ${speed} ${speed} ${away}`, orbit: ""},
                             "the keys kept while the module had not come (web/pages/viewer.html.in's head)");
            // Started, not yet drawn: still the placeholder.
            await page.evaluate(() => window.steppedClock.whenStarted);
            assert.equal((await placeholder(page)).laidOut, true, "the placeholder after main, before the first frame");
            const picture = await web.advance(page, 30);
            const drawn = await placeholder(page);
            assert.equal(drawn.laidOut, false, "the placeholder after the first frame (web/pages/viewer.js's drawn)");
            assert.deepEqual(await web.problems(page), []);
            await page.close();

            // The same keys pressed once the program listens, on a page
            // loaded as usual, give the same orbit and picture.
            const reference = await web.openViewer(browser, program, {drawing: "webgl"});
            const untouched = (await placeholder(reference)).orbit;
            await web.click(reference, "#canvas");
            await web.press(reference, [speed, speed]);
            await web.click(reference, `#key-${away}`);
            const expected = await web.advance(reference, 30);
            const orbit = (await placeholder(reference)).orbit;
            await reference.close();
            assert.notEqual(orbit, untouched, `the keys ${speed} ${speed} ${away} changed nothing`);
            assert.equal(drawn.orbit, orbit, "the orbit after keys kept during the start, against the same keys pressed after it");
            assert.ok(web.samePicture(picture, expected),
                      "the first picture after keys kept during the start differs from the same keys pressed after it");
        });

        test("the module's downloads begin before the page's scripts have come, and its place shows before they run", async (t) => {
            // A held script holds the page's load, on which WebKitWebDriver's
            // navigation waits before it takes another command.
            if (web.engine === "webkit") {
                t.skip("WebKitWebDriver's navigation waits for the page's load, which a held script holds");
                return;
            }
            const page = await web.watchedPage(browser);
            const releases = ["software.js", "viewer.js"].map((file) => browser.hold(file));
            const from = browser.requested.length;
            const loaded = page.goto(browser.url(`${program}.html`), {waitUntil: "load"});
            let asked, early, kept;
            try {
                // Once the style has come (the first paint waits for it).
                await web.waitFor(page, () => document.getElementById("starting") !== null &&
                                              getComputedStyle(document.getElementById("starting")).position === "absolute");
                early = await placeholder(page);
                asked = browser.requested.slice(from);
                // Keys typed and pressed before the page's script has come
                // are kept by its head.
                await web.click(page, "#canvas");
                await web.press(page, [speed]);
                await web.click(page, `#key-${away}`);
                kept = await placeholder(page);
            } finally {
                releases.forEach((release) => release());
            }
            await loaded;
            // Asked for while the page's own scripts were held: the head's
            // script began them without waiting for those. (Which request
            // leaves first is the engine's: its preload scanner asks for
            // the scripts and style it finds in the page's text as soon as
            // that comes.)
            for (const file of [`${program}.wasm`, `${program}.js`])
                assert.ok(asked.includes(file), `${file} was not asked for while software.js and viewer.js were ` +
                                                `held (asked: ${asked.join(", ")}; web/pages/viewer.html.in's head)`);
            assert.deepEqual({laidOut: early.laidOut, shown: early.shown, words: early.words},
                             {laidOut: true, shown: early.canvas, words: `Starting ${program}…`},
                             "the placeholder before the page's scripts came (web/pages/viewer.html.in)");
            assert.equal(kept.keys, `Keys kept until it starts: ${speed} ${away}`,
                         "the keys kept before the page's script came (web/pages/viewer.html.in's head)");
            await web.waitFor(page, () => window.viewerReady === true && document.getElementById("orbit-text").textContent !== "");
            const orbit = (await placeholder(page)).orbit;
            assert.deepEqual(await web.problems(page), []);
            await page.close();
            const reference = await web.openViewer(browser, program, {drawing: "webgl"});
            await web.click(reference, "#canvas");
            await web.press(reference, [speed]);
            await web.click(reference, `#key-${away}`);
            const expected = (await placeholder(reference)).orbit;
            await reference.close();
            assert.equal(orbit, expected, "the orbit after keys kept before the page's script came, against the same keys pressed after the start");
        });

        // A lost context at each moment of the start; the module then
        // draws in software until the browser restores the context.
        const moments = [
            {moment: "before the module is ready", held: true, first: 60},
            {moment: "while the WebGL backend prepares", preload: [loseWhileLinking], first: 60},
            {moment: "right after the first frame", after: 1, first: 59},
        ];
        for (const {moment, held, preload = [], after: before, first} of moments) {
            test(`a WebGL context lost ${moment} draws in software, saying why, and WebGL again once restored`, async (t) => {
                let page;
                if (held) {
                    const opened = await openHeld(program);
                    page = opened.page;
                    let lost;
                    try {
                        lost = await loseContext(page);
                    } finally {
                        opened.release();
                    }
                    if (!lost) {
                        t.skip(`${web.engine} offers no WEBGL_lose_context`);
                        await page.close();
                        return;
                    }
                    await page.evaluate(() => window.steppedClock.whenStarted);
                } else {
                    page = await web.watchedPage(browser);
                    await web.goto(page, browser.url(`${program}.html`), [web.steppedClock, ...preload]);
                    await page.evaluate(() => window.steppedClock.whenStarted);
                    if (before) {
                        await web.advance(page, before);
                        assert.equal(await page.evaluate(() => window.viewerDrawing), "webgl");
                        assert.ok(await loseContext(page), `${web.engine} offers no WEBGL_lose_context`);
                    }
                }
                const soft = await web.advance(page, first);
                await page.evaluate(() => window.lostForTest.event.then(() => true));
                const lost = await drawingWords(page);
                assert.deepEqual({drawing: lost.drawing, failure: lost.failure, original: lost.original},
                                 {drawing: "software", failure: null, original: false},
                                 `after a loss ${moment} (web/pages/viewer.js's contextLost)`);
                assert.match(lost.words ?? "", new RegExp(`^${program} draws in software: the browser took back ` +
                                                          "its WebGL context\\. .* WebGL again when the browser gives"),
                             "the words after a loss (web/pages/software.js)");
                agreesWithDesktop(program, soft, 60, `drawn in software after a loss ${moment}`);

                await page.evaluate(() => new Promise((resolve) => {
                    window.lostForTest.canvas.addEventListener("webglcontextrestored", () => resolve(true), {once: true});
                    window.lostForTest.lose.restoreContext();
                }));
                const again = await web.advance(page, 30);
                const back = await drawingWords(page);
                assert.deepEqual({drawing: back.drawing, failure: back.failure, original: back.original},
                                 {drawing: "webgl", failure: null, original: true},
                                 "after the context was restored (web/pages/viewer.js's contextRestored)");
                assert.match(back.words ?? "", new RegExp(`^${program} draws with WebGL again`),
                             "the words once the context is back (web/pages/software.js)");
                agreesWithDesktop(program, again, 90, `drawn with WebGL again after a loss ${moment}`);
                assert.deepEqual(await web.problems(page), []);
                await page.close();
            });
        }

        // Paused, no frame comes by itself: the loss and the restore each
        // ask for one, of the camera as it stands.
        test("a WebGL context lost and restored while paused is drawn again at once, in software and then with WebGL, with no idle call", async (t) => {
            const page = await web.watchedPage(browser);
            await web.goto(page, browser.url(`${program}.html`), [web.steppedClock]);
            await page.evaluate(() => window.steppedClock.whenStarted);
            await web.advance(page, 30);
            await web.click(page, "#motion");
            if (!await loseContext(page)) {
                t.skip(`${web.engine} offers no WEBGL_lose_context`);
                await page.close();
                return;
            }
            const drawnAgain = () => page.evaluate(() => ({calls: window.steppedClock.frameLater(0),
                                                           picture: window.steppedClock.pixels()}));
            const soft = await drawnAgain();
            const lost = await drawingWords(page);
            assert.deepEqual({calls: soft.calls, drawing: lost.drawing, failure: lost.failure, shown: lost.words !== null},
                             {calls: 0, drawing: "software", failure: null, shown: true},
                             "after a loss while paused (web/pages/viewer.js's contextLost and drawAgain)");
            agreesWithDesktop(program, {...soft.picture, rgb: Buffer.from(soft.picture.rgb, "base64")}, 30,
                              "drawn in software after a loss while paused");
            await page.evaluate(() => new Promise((resolve) => {
                window.lostForTest.canvas.addEventListener("webglcontextrestored", () => resolve(true), {once: true});
                window.lostForTest.lose.restoreContext();
            }));
            const again = await drawnAgain();
            const back = await drawingWords(page);
            assert.deepEqual({calls: again.calls, drawing: back.drawing, failure: back.failure, original: back.original},
                             {calls: 0, drawing: "webgl", failure: null, original: true},
                             "after the context was restored while paused (web/pages/viewer.js's contextRestored and drawAgain)");
            agreesWithDesktop(program, {...again.picture, rgb: Buffer.from(again.picture.rgb, "base64")}, 30,
                              "drawn with WebGL again after a loss while paused");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });
    });
}
