// Keys as real input through the engine (puppeteer's key events in Chromium
// and Firefox, WebDriver actions in WebKit; not DOM events made in the
// page): the stop key holds the picture, the go
// key moves it again, and keys outside each program's table change nothing.
// What each table key does to the view is checked against the desktop in
// pictures.test.cjs.
"use strict";
const assert = require("node:assert/strict");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

// From each facts table: the keys that stop the orbit and start it again,
// and every letter and digit outside the table (upper case too where the
// table is lower case only).
const keys = web.viewers;
// Named keys that type no letter, and punctuation.
const otherKeys = ["Space", "Enter", "Escape", "ArrowLeft", "ArrowUp", "Home", "F2",
                   "Minus", "Period", "Slash", "Semicolon", "Quote", "BracketLeft"];

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

for (const [program, table] of Object.entries(keys)) {
    describe(program, () => {
        for (const [i, stop] of table.stops.entries()) {
            const go = table.goes[i];
            test(`${stop} holds the picture through idle calls and ${go} moves it again`, async () => {
                const page = await web.openViewer(browser, program);
                await web.advance(page, 30);
                await web.press(page, stop);
                const held = await web.advance(page, 1);
                for (const n of [1, 5, 100])
                    assert.ok(web.samePicture(await web.advance(page, n), held),
                              `the picture moved ${n} idle calls after ${stop}`);
                await web.press(page, go);
                const again = await web.advance(page, 5);
                assert.ok(!web.samePicture(again, held), `the picture stayed after ${go}`);
                assert.deepEqual(await web.problems(page), []);
                await page.close();
            });
        }

        test("keys outside the table change nothing", async () => {
            const typed = await web.openViewer(browser, program);
            const plain = await web.openViewer(browser, program);
            await web.advance(typed, 30);
            await web.advance(plain, 30);
            await web.press(typed, table.outside);
            await web.press(typed, otherKeys);
            // Still in the page and still reaching GLUT after all of them.
            assert.equal(await typed.evaluate(() => window.viewerFailure ?? null), null);
            for (const n of [1, 60]) {
                assert.ok(web.samePicture(await web.advance(typed, n), await web.advance(plain, n)),
                          `the picture differs ${n} idle calls after keys outside the table`);
            }
            assert.deepEqual(await web.problems(typed), []);
            await typed.close();
            await plain.close();
        });
    });
}
