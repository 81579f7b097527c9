// The front page in each engine: each viewer's picture beside its link, and
// a line on its keys naming every key of the viewer's own key table; light
// enough, and fitting a phone's 360 CSS pixels as the viewer pages do.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// What the front page shows of each viewer, as laid out.
const front = (page) => page.evaluate(() => [...document.querySelectorAll("ul.viewers > li")].map((li) => {
    const a = li.querySelector("a");
    const img = a?.querySelector("img");
    const box = img?.getBoundingClientRect();
    return {href: a?.getAttribute("href"), name: a?.textContent.trim(),
            picture: img && {loaded: img.complete, natural: [img.naturalWidth, img.naturalHeight],
                             shown: [box.width, box.height], right: box.right},
            keysLine: li.querySelector(".keys-line")?.textContent ?? ""};
}));

// The keys in a viewer page's own table.
async function tableKeys(program) {
    const page = await web.watchedPage(browser);
    await web.goto(page, browser.url(`${program}.html`));
    const keys = await page.evaluate(() => [...document.querySelectorAll("table.keys kbd")].map((k) => k.textContent));
    await page.close();
    return keys;
}

describe("the front page", () => {
    test("shows each viewer's picture in its link, and a line naming every key of its table", async () => {
        const page = await web.watchedPage(browser);
        const from = browser.served.length;
        await web.goto(page, browser.url("index.html"));
        await web.waitFor(page, () => [...document.images].every((i) => i.complete));
        const seen = await front(page);
        assert.deepEqual(seen.map((v) => v.href), Object.keys(web.viewers).map((p) => `${p}.html`));
        for (const viewer of seen) {
            const program = viewer.name;
            const {width, height} = web.viewers[program];
            assert.ok(viewer.picture, `${program}: no picture in its link (web/pages/index.html.in)`);
            assert.deepEqual(viewer.picture.natural, [width, height], `${program}'s picture, as loaded`);
            assert.ok(viewer.picture.shown[0] > 100 && viewer.picture.shown[0] <= 250 &&
                      Math.abs(viewer.picture.shown[1] - viewer.picture.shown[0] * height / width) <= 1,
                      `${program}'s picture shown ${viewer.picture.shown.join(" × ")}`);
            const words = new Set(viewer.keysLine.match(/\b\w\b/g) ?? []);
            const missing = (await tableKeys(program)).filter((k) => !words.has(k));
            assert.deepEqual(missing, [], `${program}'s keys line "${viewer.keysLine}" lacks keys of its table ` +
                             "(web/CMakeLists.txt's NAME_keys_line)");
        }
        // The page, its style and pictures.
        const sent = browser.served.slice(from).filter(([name]) => !name.endsWith(".wasm") && !/scene\.(html|js)$/.test(name));
        const total = sent.reduce((sum, [, bytes]) => sum + bytes, 0);
        assert.ok(total <= 250 * 1000, `the front page weighs ${total} bytes: ${JSON.stringify(sent)}`);
        assert.deepEqual(await web.problems(page), []);
        await page.close();
    });

    // The heading names the site: the viewers and what they are (viewers.json's
    // programs and summary), not the windows' title; and no words that hold
    // for WebGL alone, since the pages draw in software too.
    test("its heading says what the site is, and its words hold for WebGL and software drawing alike", async () => {
        const table = JSON.parse(fs.readFileSync(require.resolve("../../viewers.json"), "utf8"));
        const page = await web.watchedPage(browser);
        await web.goto(page, browser.url("index.html"));
        const seen = await page.evaluate(() => ({
            heading: document.querySelector("h1").textContent,
            description: document.querySelector('meta[name="description"]').getAttribute("content"),
            words: document.querySelector("main > p").textContent.replace(/\s+/g, " "),
        }));
        const expected = `${table.programs.join(" and ")}: ${table.summary}, in the browser`;
        assert.equal(seen.heading, expected, "the front page's heading (web/pages/index.html.in)");
        assert.doesNotMatch(seen.description, /WebGL/, "the front page's description (web/pages/index.html.in)");
        assert.match(seen.words, /WebGL where the browser offers it and in software where it does not/,
                     "the front page's words on how it draws (web/pages/index.html.in)");
        assert.doesNotMatch(seen.words, /the keyboard steers/, "the front page's words on the keys (web/pages/index.html.in)");
        await page.close();
    });

    const narrow = {
        "Chromium's phone emulation": {...web.phone, width: 360, height: 740},
        "a narrow window": {width: 360, height: 800},
    };
    for (const [name, viewport] of Object.entries(narrow)) {
        test(`in ${name}, 360 wide, nothing scrolls sideways and both pictures fit`, async (t) => {
            if (viewport.hasTouch && web.engine !== "chromium") {
                t.skip(`a phone is Chromium's emulation, which ${web.engine}'s driver lacks`);
                return;
            }
            if (viewport.width < web.narrowest) {
                t.skip(`${web.engine}'s window is at least ${web.narrowest} CSS pixels wide (its browser's toolbar)`);
                return;
            }
            const page = await web.watchedPage(browser);
            await web.setViewport(page, viewport);
            await web.goto(page, browser.url("index.html"));
            await web.waitFor(page, () => [...document.images].every((i) => i.complete));
            const width = await page.evaluate(() => [window.innerWidth, document.documentElement.scrollWidth]);
            assert.deepEqual(width, [360, 360], "the page's width and its scrolling width");
            for (const viewer of await front(page))
                assert.ok(viewer.picture.right <= 360, `${viewer.name}'s picture reaches ${viewer.picture.right}`);
            await page.close();
        });
    }
});
