// The pages themselves: they load cleanly, carry the title, a canvas of the
// program's window size with the keyboard focus and the key table beside
// or beneath it; a resized canvas keeps the scene centred and undistorted; and a browser
// without WebGL draws the scene in software and says why (the page's
// failures are failures.test.cjs's).
// The site as shipped carries none of the tests' scripts.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");
const {execFileSync} = require("node:child_process");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// The keys each page lists, in the facts table's order.
const keyTables = Object.fromEntries(Object.entries(web.viewers).map(([p, v]) => [p, v.keys]));

for (const [program, facts] of Object.entries(web.viewers)) {
    describe(program, () => {
        test("loads with no console or page error, titled by its viewer's name and the window's title, sized as the window", async () => {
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
            // The window's title is the program's; the page's begins with
            // the viewer's name, so that tabs and history tell them apart.
            assert.deepEqual(seen, {title: `${program} — ${facts.title}`, width: facts.width,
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
                              "software.js", "viewer.css", "viewer.js"].sort());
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

        test("the key table stands beside the canvas where it fits, and names every key", async () => {
            const page = await web.openViewer(browser, program);
            const table = await page.evaluate(() => {
                const c = document.getElementById("canvas").getBoundingClientRect();
                const t = document.querySelector("table.keys").getBoundingClientRect();
                return {beside: t.left >= c.right && t.top < c.bottom, room: window.innerWidth >= c.right + t.width,
                        keys: [...document.querySelectorAll("table.keys kbd")].map((k) => k.textContent)};
            });
            assert.deepEqual({beside: table.beside}, {beside: table.room},
                             `the key table beside the canvas in a ${web.engine} window with room for both or not`);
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

test("the index links every viewer", async () => {
    const page = await web.watchedPage(browser);
    await web.goto(page, browser.url("index.html"));
    const seen = await page.evaluate(() => ({
        title: document.title,
        links: [...document.querySelectorAll("ul.viewers a")].map((a) => a.getAttribute("href")),
    }));
    const programs = Object.keys(web.viewers);
    assert.deepEqual(seen, {title: `${programs.join(" and ")} — ${web.viewers[programs[0]].title}`,
                            links: programs.map((p) => `${p}.html`)});
    assert.deepEqual(await web.problems(page), []);
    await page.close();
});

// The viewers' own licence beside the libraries': linked from every page,
// served, the repository's LICENSE itself, and in the site's tarball.
test("every page links the viewers' licence and the libraries', and the site and its tarball carry them", async () => {
    const licence = fs.readFileSync(path.join(__dirname, "../../LICENSE"), "utf8");
    const expected = ["licenses/snapshot-viewers.txt", "licenses/freeglut.txt", "licenses/libglu.txt"];
    for (const name of ["index.html", ...Object.keys(web.viewers).map((p) => `${p}.html`)]) {
        const page = await web.watchedPage(browser);
        await web.goto(page, browser.url(name));
        const linked = await page.evaluate(() => Promise.all(
            [...document.querySelectorAll('a[href^="licenses/"]')].map(async (a) => {
                const r = await fetch(a.href);
                return {href: a.getAttribute("href"), status: r.status, text: await r.text()};
            })));
        assert.deepEqual(linked.map((l) => [l.href, l.status]), expected.map((h) => [h, 200]),
                         `${name}'s licence links (web/pages/)`);
        assert.equal(linked[0].text, licence, `${name}: ${expected[0]} is not the repository's LICENSE`);
        await page.close();
    }
    const site = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");
    const version = fs.readFileSync(path.join(site, "../site-version"), "utf8").trim();
    const tarball = path.join(site, `../snapshot-viewers-web-${version}.tar.gz`);
    const members = execFileSync("tar", ["-tzf", tarball], {encoding: "utf8"})
        .split("\n").map((m) => m.replace(/^[^/]+\//, ""));
    assert.deepEqual(expected.filter((l) => !members.includes(l)), [],
                     `licences missing from ${tarball} (scripts/web packs build-web/site)`);
});

// The project's own places, viewers.json's home: the source, the README and
// the downloads, linked from every page, in that order.
test("every page links the source, the README and the downloads, where viewers.json's home says", async () => {
    const {home} = JSON.parse(fs.readFileSync(path.join(__dirname, "../../viewers.json"), "utf8"));
    const expected = [["Source", home.source], ["README", home.readme], ["Downloads", home.downloads]];
    for (const name of ["index.html", ...Object.keys(web.viewers).map((p) => `${p}.html`)]) {
        const page = await web.watchedPage(browser);
        await web.goto(page, browser.url(name));
        const linked = await page.evaluate((hrefs) => [...document.querySelectorAll("a")]
            .filter((a) => hrefs.includes(a.getAttribute("href")))
            .map((a) => [a.textContent, a.getAttribute("href")]), expected.map(([, h]) => h));
        assert.deepEqual(linked, expected, `${name}'s links to the project (web/pages/, viewers.json's home)`);
        // Each viewer page's description holds whether it draws with WebGL or not.
        const description = await page.evaluate(() => document.querySelector('meta[name="description"]').content);
        assert.doesNotMatch(description, /WebGL/, `${name}'s description (web/pages/)`);
        await page.close();
    }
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

// A browser with WebGL turned off by its own setting (Chromium's
// --disable-webgl, Firefox's webgl.disabled, MiniBrowser's
// --enable-webgl=false), and Chromium refusing WebGL on its software
// renderer (without --enable-unsafe-swiftshader and with
// --disable-software-rasterizer, as on a machine without a graphics card): the page draws the scene in software and says
// so beside the canvas in two sentences, the cause and the advice that fits
// it in the engine's own names (web/pages/software.js), never the driver's
// raw words.
// How each engine shows WebGL turned off: a context refused (with a
// webglcontextcreationerror whose words say a setting or switch), or no
// WebGL in the page at all (WebKit's); and Chromium's refusal on its
// software renderer, a context refused for the machine's graphics.
const notices = {
    "turned off": {
        chromium: {cause: "WebGL is turned off in this browser", advice: /starts without the switch or policy that turned it off/},
        firefox: {cause: "WebGL is turned off in this browser", advice: /set webgl\.disabled to false in about:config/},
        webkit: {cause: "this browser offers no WebGL", advice: /turn it on in Safari's Settings › Advanced › Feature Flags/},
    },
    blocklisted: {
        chromium: {cause: "this browser will not run WebGL on this machine's graphics",
                   advice: /Use graphics acceleration when available.*chrome:\/\/flags\/#ignore-gpu-blocklist/},
    },
};
const withoutWebgl = [["turned off", false], ...(web.engine === "chromium" ? [["blocklisted", "blocklisted"]] : [])];
for (const [way, webgl] of withoutWebgl) {
    describe(`with WebGL ${way}`, () => {
        let bare;
        let scratch;
        before(async () => {
            bare = await web.startBrowser({webgl});
            scratch = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "viewers-nowebgl-"));
        });
        after(async () => {
            await bare?.close();
            if (scratch)
                fs.rmSync(scratch, {recursive: true, force: true});
        });

        for (const program of Object.keys(web.viewers)) {
            test(`${program} draws its scene in software and says why`, async () => {
                const page = await web.openViewer(bare, program, {drawing: "software"});
                const picture = await web.advance(page, 60);
                const shown = await page.evaluate(() => {
                    const words = document.getElementById("software");
                    return {words: words.textContent, visible: !words.hidden && words.getBoundingClientRect().height > 0,
                            message: !document.getElementById("message").hidden,
                            canvas: !document.getElementById("canvas").hidden,
                            deadKeys: [...document.querySelectorAll("button[data-key]")].filter((b) => b.disabled).length};
                });
                assert.deepEqual({visible: shown.visible, message: shown.message, canvas: shown.canvas,
                                  deadKeys: shown.deadKeys},
                                 {visible: true, message: false, canvas: true, deadKeys: 0},
                                 "the words beside the canvas shown, no failure, the canvas and every key button live");
                const notice = notices[way][web.engine];
                const sentences = shown.words.split(/(?<=\.) (?=[A-Z])/);
                assert.equal(sentences.length, 2, `the notice in two sentences (web/pages/software.js): "${shown.words}"`);
                assert.equal(sentences[0], `${program} draws in software: ${notice.cause}.`, "the notice's cause (web/pages/software.js)");
                assert.match(sentences[1], notice.advice, "the notice's advice (web/pages/software.js)");
                // The browser's own words for its refusal stay out of the notice.
                const status = await page.evaluate(() => {
                    const c = document.createElement("canvas");
                    let said = "";
                    c.addEventListener("webglcontextcreationerror", (e) => { said = e.statusMessage || ""; });
                    c.getContext("webgl");
                    return said;
                });
                assert.ok(!status || !shown.words.includes(status), `the notice quotes the browser's words "${status}"`);
                assert.doesNotMatch(shown.words, /0x|VENDOR|DEVICE/, "the notice quotes the browser's own words");
                const file = path.join(scratch, `${program}.ppm`);
                web.desktopPicture(program, [60], file);
                const share = web.compare(picture, file, {tolerance: 4}).agreement;
                assert.ok(share >= 0.99, `${(share * 100).toFixed(2)} % of pixels within 4 levels of the desktop's ` +
                                         "after 60 idle calls, below the pictures' floor of 99 % (pictures.test.cjs)");
                assert.deepEqual(await web.problems(page), []);
                await page.close();
            });
        }
    });
}

// Reported as a failure of the tests that need the engine, never a skip.
test("an engine whose program is missing fails to start, saying which", async () => {
    const missing = path.join(__dirname, "no-such-browser");
    await assert.rejects(web.startBrowser({program: missing}),
                         new RegExp(`${web.engine} did not start: .*no-such-browser`));
});

test("the site's server answers on 127.0.0.1 only, with the module's type and nothing outside", async () => {
    const {serveSite} = require("../../web/server/serve.cjs");
    const site = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");
    const server = await serveSite(site, 0);
    try {
        const {address, port} = server.address();
        assert.equal(address, "127.0.0.1");
        const get = (name) => fetch(`http://127.0.0.1:${port}${name}`);
        const wasm = await get(`/${Object.keys(web.viewers)[0]}.wasm`);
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
    // refuseWebgl: the tests' switch that has a page draw in software.
    const marks = [web.steppedClock.name, web.refuseWebgl.name, "WebGL refused by the tests", "testProblems",
                   "rateCounter", "preload="];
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
