// The pages themselves: they load cleanly, carry the title, a canvas of the
// program's window size with the keyboard focus and the key table beneath
// it; a resized canvas keeps the scene centred and undistorted; and a browser
// without WebGL gets a message, not a blank (the page's other failures are
// failures.test.cjs's).
// The site as shipped carries none of the tests' scripts.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// The keys each page lists, in the facts table's order.
const keyTables = Object.fromEntries(Object.entries(web.viewers).map(([p, v]) => [p, v.keys]));

for (const [program, facts] of Object.entries(web.viewers)) {
    describe(program, () => {
        test("loads with no console or page error, titled and sized as the window", async () => {
            const page = await web.openViewer(browser, program);
            await web.advance(page, 1);
            const seen = await page.evaluate(() => {
                const c = document.getElementById("canvas");
                const box = c.getBoundingClientRect();
                return {title: document.title, width: c.width, height: c.height,
                        shownWidth: box.width, shownHeight: box.height,
                        message: document.getElementById("message").hidden};
            });
            assert.deepEqual(await web.problems(page), []);
            assert.deepEqual(seen, {title: facts.title, width: facts.width,
                                    height: facts.height, shownWidth: facts.width,
                                    shownHeight: facts.height, message: true});
            await page.close();
        });

        // What the server sent for the page, as the files are on disk.
        test("the page, its scripts, style and module weigh at most 250 KB", async () => {
            const from = browser.served.length;
            const page = await web.openViewer(browser, program);
            await page.close();
            const sizes = Object.fromEntries(browser.served.slice(from));
            assert.deepEqual(Object.keys(sizes).sort(),
                             [`${program}.html`, `${program}.js`, `${program}.wasm`,
                              "viewer.css", "viewer.js"].sort());
            const total = Object.values(sizes).reduce((a, b) => a + b, 0);
            assert.ok(total <= 250 * 1000, `${total} bytes: ${JSON.stringify(sizes)}`);
        });

        test("the canvas has the keyboard focus on load and again on a click", async () => {
            const page = await web.openViewer(browser, program);
            const focused = () => page.evaluate(() => document.activeElement?.id ?? null);
            assert.equal(await focused(), "canvas", "focus after load");
            await web.click(page, "#width");
            assert.equal(await focused(), "width", "focus in the size control");
            await web.click(page, "#canvas");
            assert.equal(await focused(), "canvas", "focus after a click on the canvas");
            await page.close();
        });

        test("the key table stands beneath the canvas and names every key", async () => {
            const page = await web.openViewer(browser, program);
            const table = await page.evaluate(() => {
                const c = document.getElementById("canvas").getBoundingClientRect();
                const t = document.querySelector("table.keys");
                return {below: t.getBoundingClientRect().top >= c.bottom,
                        keys: [...t.querySelectorAll("kbd")].map((k) => k.textContent)};
            });
            assert.ok(table.below, "the key table is not below the canvas");
            assert.deepEqual(table.keys, keyTables[program]);
            await page.close();
        });

        test("a resized canvas keeps the scene centred and undistorted", async () => {
            const page = await web.openViewer(browser, program);
            await web.advance(page, 60);
            // Stopped, so the camera stays where it is while frames go on.
            await web.press(page, web.viewers[program].steering.stop);
            const square = await web.advance(page, 1);
            assert.ok(web.samePicture(await web.advance(page, 1), square),
                      "the stop key did not hold the picture");
            const {width: w, height: h} = facts;
            // 60 units across the shorter side at every size, so canvases
            // that keep the shorter side (s) show the same s × s middle; one
            // wider and one taller, whichever side of the window is shorter.
            const s = Math.min(w, h);
            const first = web.crop(square, (w - s) >> 1, (h - s) >> 1, s, s);
            for (const [width, height] of [[s + 300, s], [s, s + 300]]) {
                await page.evaluate((v, u) => {
                    document.getElementById("width").value = v;
                    document.getElementById("height").value = u;
                }, String(width), String(height));
                await web.click(page, "#size button[type=submit]");
                const wide = await web.advance(page, 1);
                assert.deepEqual([wide.width, wide.height], [width, height], "canvas size");
                const middle = web.crop(wide, (width - s) >> 1, (height - s) >> 1, s, s);
                const share = web.compare(middle, first, {tolerance: 8}).agreement;
                if (share < 0.995) {
                    const dir = web.keepDir();
                    web.writePpm(path.join(dir, `${program}-resized-${width}x${height}.ppm`), wide);
                    web.writePpm(path.join(dir, `${program}-square.ppm`), square);
                }
                assert.ok(share >= 0.995,
                          `${width} × ${height}: the middle ${s} × ${s} agrees with the ` +
                          `${w} × ${h} picture's in ${(share * 100).toFixed(2)} % of pixels`);
            }
            await web.click(page, "#reset");
            const back = await web.advance(page, 1);
            assert.deepEqual([back.width, back.height], [w, h], "size after the reset button");
            assert.ok(web.samePicture(back, square), "the picture after the reset button");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });
    });
}

test("the index links both viewers", async () => {
    const page = await web.watchedPage(browser);
    await web.goto(page, browser.url("index.html"));
    const seen = await page.evaluate(() => ({
        title: document.title,
        links: [...document.querySelectorAll("ul.viewers a")].map((a) => a.getAttribute("href")),
    }));
    assert.deepEqual(seen, {title: "Snapshot of my Scene", links: ["blockscene.html", "beamscene.html"]});
    assert.deepEqual(await web.problems(page), []);
    await page.close();
});

// The clean loads above are worth as much as the engine's report of
// problems: each kind planted in a page must reach problems(page).
test("a console error, an uncaught error and a failed download in the page are heard", async () => {
    const page = await web.watchedPage(browser);
    await web.goto(page, browser.url("index.html"));
    browser.refuse("planted.png");
    try {
        await page.evaluate(() => {
            console.error("a planted console error");
            setTimeout(() => { throw new Error("a planted uncaught error"); }, 0);
            const picture = document.createElement("img");
            picture.src = "planted.png";
            document.body.append(picture);
        });
        const expected = [/^console: a planted console error/, /^page error: .*a planted uncaught error/,
                          /^request failed: .*planted\.png/];
        let seen = [];
        for (const until = Date.now() + 10000; Date.now() < until;) {
            seen = await web.problems(page);
            if (expected.every((e) => seen.some((p) => e.test(p))))
                break;
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
        assert.deepEqual(expected.filter((e) => !seen.some((p) => e.test(p))).map(String), [],
                         `not heard in ${web.engine} (its driver in harness/browser/drivers/); heard: ${JSON.stringify(seen)}`);
    } finally {
        browser.refuse(null);
        await page.close();
    }
});

describe("without WebGL", () => {
    let bare;
    before(async () => { bare = await web.startBrowser({webgl: false}); });
    after(async () => { await bare?.close(); });

    for (const program of Object.keys(web.viewers)) {
        test(`${program} says in the page that it needs WebGL`, async () => {
            const page = await web.watchedPage(bare);
            const from = bare.served.length;
            await web.goto(page, bare.url(`${program}.html`));
            const shown = await page.evaluate(() => {
                const m = document.getElementById("message");
                return {visible: !m.hidden && m.getBoundingClientRect().height > 0,
                        text: m.textContent,
                        canvas: !document.getElementById("canvas").hidden,
                        reload: !document.getElementById("reload").hidden,
                        liveKeys: [...document.querySelectorAll("button[data-key]")].filter((b) => !b.disabled).length};
            });
            assert.ok(shown.visible, "the message is not shown");
            assert.ok(!shown.canvas, "the blank canvas is still shown");
            // A reload cannot bring WebGL, so none is offered; the key
            // buttons, which would steer nothing, are disabled (viewer.js).
            assert.deepEqual({reload: shown.reload, liveKeys: shown.liveKeys}, {reload: false, liveKeys: 0});
            assert.match(shown.text, /needs WebGL/);
            const served = bare.served.slice(from).map(([name]) => name);
            assert.ok(!served.includes(`${program}.wasm`), "the module was fetched all the same");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });
    }
});

// Reported as a failure of the tests that need the engine, never a skip.
test("an engine whose program is missing fails to start, saying which", async () => {
    const missing = path.join(__dirname, "no-such-browser");
    await assert.rejects(web.startBrowser({program: missing}),
                         new RegExp(`${web.engine} did not start: .*no-such-browser`));
});

test("the site's server answers on 127.0.0.1 only, with the module's type and nothing outside", async () => {
    const {serveSite} = require("../../web/serve.cjs");
    const site = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");
    const server = await serveSite(site, 0);
    try {
        const {address, port} = server.address();
        assert.equal(address, "127.0.0.1");
        const get = (name) => fetch(`http://127.0.0.1:${port}${name}`);
        const wasm = await get("/blockscene.wasm");
        assert.equal(wasm.status, 200);
        assert.equal(wasm.headers.get("content-type"), "application/wasm");
        assert.equal((await get("/")).status, 200, "the index at /");
        // Refused (403) where the path leaves the site, not found (404) else.
        for (const [name, status] of [["/..%2fCMakeLists.txt", 403], ["/%2e%2e/CMakeLists.txt", 404],
                                      ["/missing.html", 404]])
            assert.equal((await get(name)).status, status, name);
    } finally {
        await new Promise((resolve) => server.close(resolve));
    }
});

// The tests' scripts reach the pages through the tests' own driver or
// server only: none of their names is in the site or its tarball.
test("the shipped site carries none of the tests' scripts", () => {
    const site = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");
    const marks = [web.steppedClock.name, "testProblems", "rateCounter", "preload="];
    const found = [];
    const look = (name, text) => {
        for (const mark of marks) {
            if (text.includes(mark))
                found.push(`${mark} in ${name}`);
        }
    };
    const walk = (dir) => {
        for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
            const file = path.join(dir, entry.name);
            if (entry.isDirectory())
                walk(file);
            else
                look(path.relative(site, file), fs.readFileSync(file, "latin1"));
        }
    };
    walk(site);
    const version = fs.readFileSync(path.join(site, "..", "site-version"), "utf8").trim();
    const tarball = path.join(site, "..", `snapshot-viewers-web-${version}.tar.gz`);
    assert.ok(fs.existsSync(tarball), `${tarball} is missing: run scripts/web`);
    look(path.basename(tarball), zlib.gunzipSync(fs.readFileSync(tarball)).toString("latin1"));
    assert.deepEqual(found, []);
});
