// The page from the keyboard alone, in each engine, with real key events
// (puppeteer's keyboard, WebDriver's key actions): Tab and Shift+Tab move
// from the canvas through every control in document order and back, Enter
// and Space press a key's button, which sends its key; a letter typed
// anywhere but on the canvas steers nothing, and on the canvas still does.
// The choices are web/pages/viewer.js's keyForProgram and afterPress.
"use strict";
const assert = require("node:assert/strict");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// The element with the focus, as its id, else its link, else its words.
const focused = (page) => page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body)
        return null;
    return e.id || e.getAttribute("href") || e.textContent.trim();
});
const orbit = (page) => page.evaluate(() => document.getElementById("orbit-text").textContent);

// Every control after the canvas, in the page's order (web/pages/viewer.html.in
// and the key table made from the facts table): the key buttons, the pause,
// the size controls, the link home, the project's links (viewers.json's
// home) and the licences.
const home = JSON.parse(require("node:fs").readFileSync(require.resolve("../../viewers.json"), "utf8")).home;
const afterCanvas = (program) => [
    ...web.viewers[program].keys.map((k) => `key-${k}`),
    "motion", "width", "height", "Resize", "reset", "save",
    "index.html", home.source, home.readme, home.downloads,
    "licenses/snapshot-viewers.txt", "licenses/freeglut.txt", "licenses/libglu.txt",
];

// Tab (or Shift+Tab) pressed until the element named has the focus, at
// most once per control of the page.
async function tabTo(page, program, name, key = "Tab") {
    for (let i = 0; i <= afterCanvas(program).length; ++i) {
        if (await focused(page) === name)
            return;
        await web.press(page, [key]);
    }
    assert.fail(`${key} never reached ${name}; the focus is on ${await focused(page)}`);
}

// A page with the canvas focused by a click, its orbit line set.
async function opened(program) {
    const page = await web.openViewer(browser, program);
    await web.advance(page, 1);
    await web.click(page, "#canvas");
    assert.equal(await focused(page), "canvas", "the focus after a click on the canvas");
    return page;
}

// The orbit line after typing key on the canvas of a page of its own.
async function typedOnCanvas(program, key) {
    const page = await opened(program);
    await web.press(page, key);
    const text = await orbit(page);
    await page.close();
    return text;
}

for (const [program, facts] of Object.entries(web.viewers)) {
    // The first key typed that changes the orbit line from the start: a key
    // beside the stop and go keys, or the stop key where the table has none.
    const away = facts.steering.rest[0] ?? facts.steering.stop[0];
    // Every key of the table, in both cases where the table takes both.
    const allKeys = facts.keys.join("") + (facts.eitherCase ? facts.keys.join("").toUpperCase() : "");

    describe(program, () => {
        test("Tab from the canvas visits every control in document order, and Shift+Tab comes back", async () => {
            const page = await opened(program);
            const start = await orbit(page);
            // Whoever cancels a Tab, the page or GLUT, is counted.
            await page.evaluate(() => {
                window.tabsCancelled = 0;
                const cancel = Event.prototype.preventDefault;
                Event.prototype.preventDefault = function () {
                    if (this.key === "Tab")
                        ++window.tabsCancelled;
                    return cancel.call(this);
                };
            });
            const path = afterCanvas(program);
            const forward = [];
            for (let i = 0; i < path.length; ++i) {
                await web.press(page, ["Tab"]);
                forward.push(await focused(page));
            }
            assert.deepEqual(forward, path, `${web.engine}: Tab's path from the canvas`);
            const back = [];
            for (let i = 0; i < path.length; ++i) {
                await web.press(page, ["Shift+Tab"]);
                back.push(await focused(page));
            }
            assert.deepEqual(back, [...path.slice(0, -1).reverse(), "canvas"], `${web.engine}: Shift+Tab's path back`);
            // Nothing before the canvas takes the focus: Shift+Tab there is
            // left to the browser (which gives the focus to its own controls,
            // or, in WebKit's MiniBrowser driven by WebDriver, keeps it).
            await web.press(page, ["Shift+Tab"]);
            assert.equal(await page.evaluate(() => window.tabsCancelled), 0, "Tab presses cancelled");
            assert.equal(await orbit(page), start, "the orbit after moving the focus about");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });

        for (const key of ["Enter", "Space"]) {
            test(`${key} on a key's button sends its key, as typing it on the canvas does, and keeps the focus`, async () => {
                const typed = await typedOnCanvas(program, away);
                const page = await opened(program);
                const start = await orbit(page);
                assert.notEqual(typed, start, `typing ${away} on the canvas changed nothing`);
                await tabTo(page, program, `key-${away}`);
                await web.press(page, [key]);
                await web.advance(page, 1);
                assert.equal(await orbit(page), typed, `the orbit after ${key} on the button ${away}`);
                assert.equal(await focused(page), `key-${away}`, `the focus after ${key} on the button ${away}`);
                assert.deepEqual(await web.problems(page), []);
                await page.close();
            });
        }

        test("Enter in the width field resizes the canvas and leaves the focus in the field; a click on Resize gives it to the canvas", async () => {
            const page = await opened(program);
            await tabTo(page, program, "width");
            await page.evaluate(() => document.getElementById("width").select());
            await web.press(page, "640");
            await web.press(page, ["Enter"]);
            const picture = await web.advance(page, 1);
            assert.deepEqual([picture.width, picture.height], [640, facts.height], "the canvas after Enter");
            assert.equal(await focused(page), "width", "the focus after Enter in the width field");
            // A pointer's press of Resize hands the keys back to the canvas.
            await web.click(page, "#size button[type=submit]");
            assert.equal(await focused(page), "canvas", "the focus after a click on Resize");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });

        // Where the focus is when the keys are typed: controls of each kind.
        const places = [`key-${facts.steering.stop[0]}`, "motion", "width", "save", "index.html"];
        test(`the table's keys typed on ${places.join(", ")} steer nothing; typed on the canvas again, they steer`, async () => {
            const page = await opened(program);
            const start = await orbit(page);
            for (const place of places) {
                await tabTo(page, program, place);
                await web.press(page, allKeys);
                assert.equal(await orbit(page), start, `the orbit after typing ${allKeys} on ${place}`);
                assert.equal(await focused(page), place, `the focus after typing ${allKeys} on ${place}`);
                await web.advance(page, 1);
            }
            // Back to the canvas by the keyboard alone.
            await tabTo(page, program, `key-${facts.keys[0]}`, "Shift+Tab");
            await web.press(page, ["Shift+Tab"]);
            assert.equal(await focused(page), "canvas", "the focus after Shift+Tab from the first key's button");
            await web.press(page, away);
            assert.equal(await orbit(page), await typedOnCanvas(program, away), `the orbit after ${away} on the canvas`);
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });
    });
}
