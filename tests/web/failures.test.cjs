// The failures a person meets, each said in the page in words, in each
// engine: the WebGL context taken back by the browser, the site opened from
// disk, JavaScript turned off, and every way the page can fail to start (its
// script, the module's download, the module's start), provoked through the
// tests' server.
"use strict";
const assert = require("node:assert/strict");
const path = require("node:path");
const {pathToFileURL} = require("node:url");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

const site = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

// The message as shown, and whether the canvas, the size controls and the
// orbit's live text still are (laid out, not merely marked hidden); the
// reload offered or not; and the key buttons still live, which a failed page
// has none of (the choices made in web/pages/viewer.js's fail and the
// page's own catch in viewer.html.in).
const shown = (page) => page.evaluate(() => {
    const seen = (id) => document.getElementById(id).getBoundingClientRect().height > 0;
    return {visible: seen("message"), text: document.getElementById("message-text").textContent,
            reload: seen("reload"), canvas: seen("canvas"), size: seen("size"), orbit: seen("orbit"),
            liveKeys: [...document.querySelectorAll("button[data-key]")].filter((b) => !b.disabled)
                .map((b) => b.dataset.key)};
});

// A page's message, once it has one, under the page's own clock.
async function messageOf(page) {
    await web.waitFor(page, () => window.viewerFailure !== undefined, 20000);
    return shown(page);
}

// Each way the page can fail to start: what the tests' server gives for the
// file (a status, a connection ended unanswered, other bytes), what the page
// says.
const missing = {status: 404, type: "text/plain", body: "not found"};
const starts = [
    {what: "the page's script is missing", file: "viewer.js", respond: missing,
     says: "could not start: the page's script viewer.js did not load"},
    {what: "the page's script is broken", file: "viewer.js",
     respond: {status: 200, type: "text/javascript", body: "function startViewer(program) {"},
     says: "could not start: the page's script viewer.js did not load"},
    {what: "the page's script fails", file: "viewer.js",
     respond: {status: 200, type: "text/javascript",
               body: "function startViewer(program) { null.start(program); }"},
     says: "could not start: the page's script viewer.js failed \\("},
    {what: "the module's script cannot be downloaded", file: "NAME.js", respond: true,
     says: "could not start: its script NAME.js could not be downloaded"},
    {what: "the module cannot be downloaded", file: "NAME.wasm", respond: true,
     says: "stopped: its module NAME.wasm could not be downloaded \\("},
    {what: "the module is missing", file: "NAME.wasm", respond: missing,
     says: "stopped: its module NAME.wasm could not be downloaded \\(HTTP 404"},
    {what: "the module is damaged", file: "NAME.wasm",
     respond: {status: 200, type: "application/wasm", body: Buffer.from("\0asm\x01\0\0\0\x07garbage")},
     says: "stopped: its module NAME.wasm could not be started \\(CompileError"},
    // WebGL is there, but the browser refuses the page's canvas a context.
    {what: "the module fails in its start", before: () => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (...args) {
            return this.id === "canvas" ? null : getContext.apply(this, args);
        };
    }, says: "stopped: its start failed \\("},
];

for (const program of Object.keys(web.viewers)) {
    describe(program, () => {
        for (const start of starts) {
            test(`${start.what}: the page says so`, async () => {
                const page = await web.watchedPage(browser);
                if (start.file)
                    browser.refuse(start.file.replace("NAME", program), start.respond);
                let seen;
                try {
                    await web.goto(page, browser.url(`${program}.html`), start.before ? [start.before] : []);
                    seen = await messageOf(page);
                } finally {
                    browser.refuse(null);
                }
                assert.match(seen.text, new RegExp(`^${program} ${start.says.replaceAll("NAME", program)}`));
                assert.match(seen.text, /reload the page/i);
                assert.deepEqual({visible: seen.visible, canvas: seen.canvas, size: seen.size, orbit: seen.orbit,
                                  reload: seen.reload, liveKeys: seen.liveKeys},
                                 {visible: true, canvas: false, size: false, orbit: false, reload: true, liveKeys: []});
                // The reload offered loads the page again.
                await page.evaluate(() => { window.beforeReload = true; });
                await web.click(page, "#reload");
                await web.waitFor(page, () => window.beforeReload === undefined && document.readyState === "complete");
                await page.close();
            });
        }

        test("opened from disk, the page says to serve it over HTTP and how", async () => {
            const page = await web.watchedPage(browser);
            await web.goto(page, pathToFileURL(path.join(site, `${program}.html`)).href);
            const seen = await shown(page);
            assert.match(seen.text, new RegExp(`^${program} cannot start from a file opened on disk`));
            assert.match(seen.text, /over HTTP: run scripts\/web --serve/);
            assert.deepEqual({visible: seen.visible, canvas: seen.canvas, size: seen.size, reload: seen.reload,
                              orbit: seen.orbit, liveKeys: seen.liveKeys},
                             {visible: true, canvas: false, size: false, reload: false, orbit: false, liveKeys: []});
            // The module's loader (NAME.js) is never put in the page, so
            // nothing fetches the module either (no engine times file://
            // loads as resources, so the page's elements say it).
            const loaded = await page.evaluate(() => ({
                scripts: [...document.scripts].map((s) => s.getAttribute("src")).filter(Boolean),
                module: window.Module !== undefined}));
            assert.deepEqual(loaded, {scripts: ["viewer.js"], module: false}, "what the page loaded");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });

        test("a lost WebGL context is said in the page, which offers to reload", async (t) => {
            const page = await web.openViewer(browser, program);
            await web.advance(page, 30);
            const lost = await page.evaluate(() => new Promise((resolve) => {
                const lose = window.Module.ctx.getExtension("WEBGL_lose_context");
                if (!lose) {
                    resolve(false);
                    return;
                }
                document.getElementById("canvas").addEventListener("webglcontextlost", () => resolve(true),
                                                                   {once: true});
                lose.loseContext();
            }));
            if (!lost) {
                t.skip(`${web.engine} offers no WEBGL_lose_context`);
                await page.close();
                return;
            }
            // Idle calls and frames go on, drawing nothing and failing nowhere.
            await page.evaluate(() => { window.steppedClock.idle(10); window.steppedClock.frame(); });
            const seen = await shown(page);
            assert.match(seen.text, new RegExp(`^${program} lost its WebGL context: .* Reload the page`));
            assert.deepEqual({visible: seen.visible, canvas: seen.canvas, size: seen.size, reload: seen.reload,
                              orbit: seen.orbit, liveKeys: seen.liveKeys},
                             {visible: true, canvas: false, size: false, reload: true, orbit: false, liveKeys: []});
            assert.deepEqual(await web.problems(page), []);
            // The offered reload starts the viewer again, in a new document
            // (the stepped clock put in it as in the first).
            await page.evaluate(() => { window.beforeReload = true; });
            await web.click(page, "#reload");
            await web.waitFor(page, () => window.beforeReload === undefined && document.readyState === "complete" &&
                                          window.steppedClock !== undefined);
            await page.evaluate(() => window.steppedClock.whenStarted);
            const picture = await web.advance(page, 30);
            assert.equal(await page.evaluate(() => window.viewerFailure ?? null), null);
            assert.deepEqual([picture.width, picture.height],
                             [web.viewers[program].width, web.viewers[program].height]);
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });
    });
}

describe("with JavaScript off", () => {
    let bare;
    before(async () => { bare = await web.startBrowser({javascript: false}); });
    after(async () => { await bare?.close(); });

    for (const program of Object.keys(web.viewers)) {
        test(`${program} says in the page that it needs JavaScript`, async () => {
            const page = await web.watchedPage(bare);
            await web.goto(page, bare.url(`${program}.html`));
            const seen = await page.evaluate(() => {
                const m = document.querySelector("noscript p.message");
                return {ran: window.startViewer !== undefined, text: m?.textContent,
                        shown: (m?.getBoundingClientRect().height ?? 0) > 0};
            });
            assert.equal(seen.ran, false, "the page's script ran");
            assert.match(seen.text ?? "", /turn on JavaScript/);
            assert.ok(seen.shown, "the message is not shown");
            await page.close();
        });
    }
});
