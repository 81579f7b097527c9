// The failures a person meets, each said in the page in words: the WebGL
// context taken back by the browser, the site opened from disk, and every
// way the page can fail to start (its script, the module's download, the
// module's start).
"use strict";
const assert = require("node:assert/strict");
const path = require("node:path");
const {pathToFileURL} = require("node:url");
const {after, before, describe, test} = require("node:test");
const web = require("./browser.cjs");

const site = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");

let chromium;
before(async () => { chromium = await web.startBrowser(); });
after(async () => { await chromium?.close(); });

// The message as shown, and whether the canvas and the size controls
// still are (laid out, not merely marked hidden).
const shown = (page) => page.evaluate(() => {
    const seen = (id) => document.getElementById(id).getBoundingClientRect().height > 0;
    return {visible: seen("message"), text: document.getElementById("message-text").textContent,
            reload: seen("reload"), canvas: seen("canvas"), size: seen("size")};
});

// A page's message, once it has one, under the page's own clock.
async function messageOf(page) {
    await page.waitForFunction(() => window.viewerFailure !== undefined, {timeout: 20000});
    return shown(page);
}

// Each way the page can fail to start: what the test server gives for each
// file (a status, an empty answer or other bytes), what the page says.
const starts = [
    {what: "the page's script is missing", file: "viewer.js", respond: {status: 404, body: "not found"},
     says: "could not start: the page's script viewer.js did not load"},
    {what: "the page's script is broken", file: "viewer.js",
     respond: {status: 200, contentType: "text/javascript", body: "function startViewer(program) {"},
     says: "could not start: the page's script viewer.js did not load"},
    {what: "the page's script fails", file: "viewer.js",
     respond: {status: 200, contentType: "text/javascript",
               body: "function startViewer(program) { null.start(program); }"},
     says: "could not start: the page's script viewer.js failed \\("},
    {what: "the module's script cannot be downloaded", file: "NAME.js", respond: "abort",
     says: "could not start: its script NAME.js could not be downloaded"},
    {what: "the module cannot be downloaded", file: "NAME.wasm", respond: "abort",
     says: "stopped: its module NAME.wasm could not be downloaded \\("},
    {what: "the module is missing", file: "NAME.wasm", respond: {status: 404, body: "not found"},
     says: "stopped: its module NAME.wasm could not be downloaded \\(HTTP 404"},
    {what: "the module is damaged", file: "NAME.wasm",
     respond: {status: 200, contentType: "application/wasm", body: Buffer.from("\0asm\x01\0\0\0\x07garbage")},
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
                const page = await chromium.browser.newPage();
                const file = start.file?.replace("NAME", program);
                if (file) {
                    await page.setRequestInterception(true);
                    page.on("request", (r) => {
                        if (path.basename(new URL(r.url()).pathname) !== file)
                            r.continue();
                        else if (start.respond === "abort")
                            r.abort();
                        else
                            r.respond(start.respond);
                    });
                }
                if (start.before)
                    await page.evaluateOnNewDocument(start.before);
                await page.goto(chromium.url(`${program}.html`), {waitUntil: "load"});
                const seen = await messageOf(page);
                assert.match(seen.text, new RegExp(`^${program} ${start.says.replaceAll("NAME", program)}`));
                assert.match(seen.text, /reload the page/i);
                assert.deepEqual({visible: seen.visible, canvas: seen.canvas, size: seen.size},
                                 {visible: true, canvas: false, size: false});
                await page.close();
            });
        }

        test("with JavaScript off, the page says it needs it", async () => {
            const page = await chromium.browser.newPage();
            await page.setJavaScriptEnabled(false);
            await page.goto(chromium.url(`${program}.html`), {waitUntil: "load"});
            const text = await page.$eval("noscript", (e) => e.textContent);
            assert.match(text, /turn on JavaScript/);
            const box = await page.$eval("noscript p.message", (e) => e.getBoundingClientRect().height);
            assert.ok(box > 0, "the message is not shown");
            await page.close();
        });

        test("opened from disk, the page says to serve it over HTTP and how", async () => {
            const page = await web.watchedPage(chromium);
            const requests = [];
            page.on("request", (r) => requests.push(path.basename(new URL(r.url()).pathname)));
            await page.goto(pathToFileURL(path.join(site, `${program}.html`)).href, {waitUntil: "load"});
            const seen = await shown(page);
            assert.match(seen.text, new RegExp(`^${program} cannot start from a file opened on disk`));
            assert.match(seen.text, /over HTTP: run scripts\/web --serve/);
            assert.deepEqual({visible: seen.visible, canvas: seen.canvas, size: seen.size, reload: seen.reload},
                             {visible: true, canvas: false, size: false, reload: false});
            assert.ok(!requests.includes(`${program}.wasm`) && !requests.includes(`${program}.js`),
                      `the module was fetched all the same: ${requests}`);
            assert.deepEqual(page.problems, []);
            await page.close();
        });

        test("a lost WebGL context is said in the page, which offers to reload", async (t) => {
            const page = await web.openViewer(chromium, program);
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
                t.skip("this browser offers no WEBGL_lose_context");
                await page.close();
                return;
            }
            // Idle calls and frames go on, drawing nothing and failing nowhere.
            await page.evaluate(() => { window.steppedClock.idle(10); window.steppedClock.frame(); });
            const seen = await shown(page);
            assert.match(seen.text, new RegExp(`^${program} lost its WebGL context: .* Reload the page`));
            assert.deepEqual({visible: seen.visible, canvas: seen.canvas, size: seen.size, reload: seen.reload},
                             {visible: true, canvas: false, size: false, reload: true});
            assert.deepEqual(page.problems, []);
            // The offered reload starts the viewer again.
            await Promise.all([page.waitForNavigation({waitUntil: "load"}), web.click(page, "#reload")]);
            await page.evaluate(() => window.steppedClock.whenStarted);
            const picture = await web.advance(page, 30);
            assert.equal(await page.evaluate(() => window.viewerFailure ?? null), null);
            assert.deepEqual([picture.width, picture.height],
                             [web.viewers[program].width, web.viewers[program].height]);
            assert.deepEqual(page.problems, []);
            await page.close();
        });
    });
}
