// The pages for readers who do not see the canvas, in each engine: axe-core
// (pinned in harness/browser/package.json) finds no violation of WCAG 2.2 A and AA
// on any page, each page has a title and a description of its own, the
// canvas's name tells the scene and its description the keys it takes, and
// the status line tells the orbit as the program's camera has it, updated
// after a key that changes the orbit and never from frames alone.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const wcag22aa = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"];

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// axe-core run in the page: its violations, each with its rule and where.
async function axeViolations(page) {
    return page.evaluate((source, tags) => {
        if (!window.axe)
            (0, eval)(source);
        return window.axe.run(document, {runOnly: {type: "tag", values: tags}, resultTypes: ["violations"]})
            .then((r) => r.violations.map((v) => `${v.id} (${v.impact}): ${v.help}; at ` +
                                          v.nodes.map((n) => n.target.join(" ")).join(", ")));
    }, axeSource, wcag22aa);
}

// Each page as a reader finds it, on the browser's own clock (axe-core
// waits on timers, which the stepped clock would hold): the index, and each
// viewer once it runs and a key has changed its live text.
const pages = {
    "index.html": async () => {
        const page = await web.watchedPage(browser);
        await web.goto(page, browser.url("index.html"));
        return page;
    },
    ...Object.fromEntries(Object.entries(web.viewers).map(([program, v]) => [`${program}.html`, async () => {
        const page = await web.watchedPage(browser);
        await web.goto(page, browser.url(`${program}.html`));
        await web.waitFor(page, () => document.getElementById("orbit-text").textContent !== "");
        await page.evaluate(() => { window.orbitAtStart = document.getElementById("orbit-text").textContent; });
        // A key beside the stop and go keys, or the stop key where there is none.
        await web.press(page, v.steering.rest[0] ?? v.steering.stop[0]);
        await web.waitFor(page, () => document.getElementById("orbit-text").textContent !== window.orbitAtStart);
        return page;
    }])),
};

// A viewer page that could not start (its module missing), its message
// and reload in place of the canvas.
for (const program of Object.keys(web.viewers)) {
    pages[`${program}.html, failed`] = async () => {
        const page = await web.watchedPage(browser);
        browser.refuse(`${program}.wasm`, {status: 404, type: "text/plain", body: "not found"});
        try {
            await web.goto(page, browser.url(`${program}.html`));
            await web.waitFor(page, () => window.viewerFailure !== undefined);
        } finally {
            browser.refuse(null);
        }
        return page;
    };
}

describe("every page", () => {
    const descriptions = {};
    const titles = {};
    for (const [name, open] of Object.entries(pages)) {
        test(`${name}: axe-core finds no WCAG 2.2 AA violation, and the page has its own description`, async () => {
            const page = await open();
            const violations = await axeViolations(page);
            assert.deepEqual(violations, [], `${web.engine}, ${name}: axe-core's violations (the page's ` +
                             "source is web/pages/)");
            const description = await page.evaluate(
                () => document.querySelector('meta[name="description"]')?.getAttribute("content") ?? "");
            assert.ok(description.length >= 50 && description.length <= 160,
                      `${name}: a description of ${description.length} characters: "${description}"`);
            // A failed page's failed download is the point, not a problem.
            if (name.endsWith(", failed"))
                return page.close();
            descriptions[name] = description;
            titles[name] = await page.evaluate(() => document.title);
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });
    }
    test("no two pages share a description", () => {
        const texts = Object.values(descriptions);
        assert.equal(texts.length, Object.keys(pages).filter((n) => !n.endsWith(", failed")).length,
                     "a page above failed");
        assert.equal(new Set(texts).size, texts.length, JSON.stringify(descriptions));
    });
    test("no two pages share a title", () => {
        const seen = Object.values(titles);
        assert.equal(seen.length, Object.values(descriptions).length, "a page above failed");
        assert.equal(new Set(seen).size, seen.length, JSON.stringify(titles));
    });
});

// The orbit after each key, worked out from each program's key table (the
// README's) and written in its settings (NAME/settings.json, orbitText: the
// live text at the start, then keys typed in turn with the text after each).
// The scene's words are its facts table's, as the page is made from it.
const sceneOf = (p) => `${p} shows ${web.viewers[p].scene} on ${web.viewers[p].backgroundWords}.`;
const courses = Object.fromEntries(Object.entries(web.viewers).map(([program, v]) => [
    program, v.settings.orbitText && {scene: sceneOf(program), ...v.settings.orbitText}]));
// What the canvas's description says: that it takes the table's keys, in
// the case its facts table gives, and how: by typing them on the picture, or
// on a touch screen by tapping their buttons (the table's caption,
// web/pages/viewer.html.in, and viewer.css's (pointer: coarse)).
const takesKeys = (p) => `Keys, ${web.viewers[p].caseCaption}: type them with the picture in focus ` +
    "(click it or Tab to it), or press their buttons";
const tapsKeys = (p) => `Keys, ${web.viewers[p].caseCaption}: tap their buttons, or with a keyboard type them on the picture`;
// The words of the elements the canvas's aria-describedby names, as an
// accessible description takes them: text that is not displayed left out.
const describedBy = (page) => page.evaluate(() => {
    const shown = (node) => {
        if (node.nodeType === Node.TEXT_NODE)
            return node.textContent;
        if (getComputedStyle(node).display === "none")
            return "";
        return [...node.childNodes].map(shown).join("");
    };
    return document.getElementById("canvas").getAttribute("aria-describedby").split(" ")
        .map((id) => shown(document.getElementById(id))).join(" ");
});

for (const [program, course] of Object.entries(courses)) {
    const settingsFile = web.viewers[program].settingsFile;
    describe(program, () => {
        if (!course) {
            test("the live text after each key", (t) => t.skip(`no orbitText in ${settingsFile}`));
            return;
        }
        test("the canvas's name tells the scene, its description the keys; the status line alone the orbit, kept up to date by the keys", async () => {
            const page = await web.openViewer(browser, program);
            await web.advance(page, 1);
            // Changes to the live text, counted in the page.
            await page.evaluate(() => {
                window.orbitChanges = 0;
                new MutationObserver(() => { ++window.orbitChanges; })
                    .observe(document.getElementById("orbit-text"), {childList: true, characterData: true});
            });
            const live = await page.evaluate(() => {
                const o = document.getElementById("orbit");
                return {role: o.getAttribute("role"), live: o.getAttribute("aria-live"), text: o.textContent};
            });
            assert.deepEqual(live, {role: "status", live: null, text: course.start},
                             `the live region (web/pages/viewer.html.in, viewer.js; the text expected is ${settingsFile}'s)`);
            const where = `web/pages/viewer.html.in, the case from ${web.viewers[program].file}`;
            assert.equal(await describedBy(page), takesKeys(program), `the canvas's description (${where})`);
            // Chromium's accessibility tree gives the description too (puppeteer's
            // snapshot); the other engines' drivers give a role and a name alone.
            if (web.engine === "chromium") {
                const node = await page.accessibility.snapshot({root: await page.$("#canvas"), interestingOnly: false});
                assert.deepEqual({role: node?.role, name: node?.name, description: node?.description},
                                 {role: "application", name: course.scene, description: takesKeys(program)},
                                 `Chromium's accessibility tree for the canvas (${where})`);
            }
            // Said once: the orbit is the status line's, not the canvas's too.
            const named = async (orbit, when) => {
                // An application, whose keys a screen reader in browse mode lets through.
                const expected = {role: "application", name: course.scene};
                assert.deepEqual(await web.accessible(page, "#canvas", expected), expected,
                                 `${web.engine}: the canvas as a screen reader hears it ${when}`);
                assert.equal(await page.evaluate(() => document.getElementById("orbit").textContent), orbit,
                             `the status line ${when} (expected as ${settingsFile} gives it)`);
            };
            await named(course.start, "at the start");
            let changes = 0;
            for (const [keys, orbit] of course.keys) {
                await web.press(page, keys);
                await web.advance(page, 5);
                await named(orbit, `after ${keys}`);
                // Each key of the course changes the orbit.
                changes += [...keys].length;
            }
            // Frames and idle calls alone, and keys outside the table, change nothing.
            await web.advance(page, 300);
            await web.press(page, web.viewers[program].outside.slice(0, 2));
            await web.advance(page, 30);
            const counted = await page.evaluate(() => window.orbitChanges);
            assert.ok(counted >= changes && counted <= changes * 2,
                      `${counted} changes of the live text for ${changes} keys that changed the orbit`);
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });

        test("on a touch screen (Chromium's phone emulation), the canvas's description speaks of tapping", async (t) => {
            if (web.lacks.phone) {
                t.skip(`a touch screen is Chromium's phone emulation, which ${web.engine}'s driver lacks: ${web.lacks.phone}`);
                return;
            }
            const page = await web.openViewer(browser, program, {viewport: web.phone});
            assert.equal(await page.evaluate(() => matchMedia("(pointer: coarse)").matches), true,
                         "the phone emulation's pointer is coarse");
            assert.equal(await describedBy(page), tapsKeys(program), "the canvas's description on a touch screen " +
                         `(web/pages/viewer.html.in, viewer.css, the case from ${web.viewers[program].file})`);
            await page.close();
        });

        test("a key's button updates the live text as its key does", async () => {
            const page = await web.openViewer(browser, program);
            await web.advance(page, 1);
            const [keys, orbit] = course.keys[0];
            await web.click(page, `button[data-key="${keys}"]`);
            await web.advance(page, 1);
            assert.equal(await page.evaluate(() => document.getElementById("orbit-text").textContent), orbit);
            await page.close();
        });
    });
}
