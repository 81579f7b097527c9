// The failures a person meets, each said in the page in words, in each
// engine: the WebGL context taken back by the browser (the page then draws
// in software), the site opened from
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

// The message as shown, and whether the canvas, the size controls, the
// orbit's live text and the key table's words on how to use the keys still
// are (laid out, not merely marked hidden); the
// reload offered or not; and the key buttons still live, which a failed page
// has none of (the choices made in web/pages/viewer.js's fail and the
// page's own catch in viewer.html.in).
const shown = (page) => page.evaluate(() => {
    const seen = (id) => document.getElementById(id).getBoundingClientRect().height > 0;
    return {visible: seen("message"), text: document.getElementById("message-text").textContent,
            reload: seen("reload"), canvas: seen("canvas"), size: seen("size"), orbit: seen("orbit"),
            instructions: seen("keys-how"),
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
    // Loaded, it ran nothing of the module's: its load event, not its
    // error, comes (as Firefox may fire for a connection closed unanswered).
    {what: "the module's script is empty", file: "NAME.js",
     respond: {status: 200, type: "text/javascript", body: ""},
     says: "could not start: its script NAME.js could not be downloaded"},
    {what: "the module cannot be downloaded", file: "NAME.wasm", respond: true,
     says: "stopped: its module NAME.wasm could not be downloaded \\("},
    {what: "the module is missing", file: "NAME.wasm", respond: missing,
     says: "stopped: its module NAME.wasm could not be downloaded \\(HTTP 404"},
    {what: "the module is damaged", file: "NAME.wasm",
     respond: {status: 200, type: "application/wasm", body: Buffer.from("\0asm\x01\0\0\0\x07garbage")},
     says: "stopped: its module NAME.wasm could not be started \\(CompileError"},
    // WebGL is there, but the browser refuses the page's canvas any context,
    // WebGL's or the 2D one the page would draw in software with.
    {what: "the canvas gives no context at all", before: () => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (...args) {
            return this.id === "canvas" ? null : getContext.apply(this, args);
        };
    }, says: "stopped: Error: the canvas gives no 2D context to draw on in software"},
    // WebGL rejects the layer's shaders, as a driver may: the layer checks
    // the link status, and where the program did not link, the shaders'
    // compile status, and says why. A shader that does not compile leaves
    // the program unlinked.
    {what: "WebGL rejects the layer's vertex shader", before: () => {
        const gl = WebGLRenderingContext.prototype;
        const getShader = gl.getShaderParameter;
        const vertex = new WeakSet();
        const create = gl.createShader;
        gl.createShader = function (type) {
            const shader = create.call(this, type);
            if (type === this.VERTEX_SHADER)
                vertex.add(shader);
            return shader;
        };
        gl.getShaderParameter = function (shader, name) {
            return name === this.COMPILE_STATUS && vertex.has(shader) ? false : getShader.call(this, shader, name);
        };
        gl.getShaderInfoLog = () => "ERROR: 0:4: a planted rejection";
        const getProgram = gl.getProgramParameter;
        gl.getProgramParameter = function (program, name) {
            return name === this.LINK_STATUS ? false : getProgram.call(this, program, name);
        };
    }, says: "stopped: the browser's WebGL rejected the vertex shader \\(ERROR: 0:4: a planted rejection\\)"},
    {what: "WebGL cannot link the layer's shaders", before: () => {
        const get = WebGLRenderingContext.prototype.getProgramParameter;
        WebGLRenderingContext.prototype.getProgramParameter = function (program, name) {
            return name === this.LINK_STATUS ? false : get.call(this, program, name);
        };
        WebGLRenderingContext.prototype.getProgramInfoLog = () => "a planted link failure";
    }, says: "stopped: the browser's WebGL could not link the shaders \\(a planted link failure\\)"},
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
                                  instructions: seen.instructions,
                                  reload: seen.reload, liveKeys: seen.liveKeys},
                                 {visible: true, canvas: false, size: false, orbit: false, instructions: false,
                                  reload: true, liveKeys: []});
                // The reload offered loads the page again.
                await page.evaluate(() => { window.beforeReload = true; });
                await web.click(page, "#reload");
                await web.waitFor(page, () => window.beforeReload === undefined && document.readyState === "complete");
                await page.close();
            });
        }

        test("a failed page's key buttons look disabled, unlike a running page's", async () => {
            const look = (page) => page.evaluate(() => {
                const style = getComputedStyle(document.querySelector("button[data-key]"));
                return {color: style.color, background: style.backgroundColor, border: style.borderTopStyle};
            });
            const running = await web.openViewer(browser, program);
            const live = await look(running);
            await running.close();
            const page = await web.watchedPage(browser);
            browser.refuse(`${program}.wasm`, missing);
            try {
                await web.goto(page, browser.url(`${program}.html`));
                await messageOf(page);
            } finally {
                browser.refuse(null);
            }
            const disabled = await look(page);
            // The page's style sets the buttons' look, which replaces the
            // engine's own for disabled buttons (Firefox's among them), so it
            // must give disabled buttons one of their own (web/pages/viewer.css).
            for (const property of ["color", "background", "border"])
                assert.notEqual(disabled[property], live[property],
                                `${web.engine}: a disabled key button's ${property} is a live one's`);
            await page.close();
        });

        test("opened from disk, the page says to serve it over HTTP and how", async () => {
            const page = await web.watchedPage(browser);
            await web.goto(page, pathToFileURL(path.join(site, `${program}.html`)).href);
            const seen = await shown(page);
            assert.match(seen.text, new RegExp(`^${program} cannot start from a file opened on disk`));
            assert.match(seen.text, /over HTTP: run scripts\/web --serve/);
            assert.deepEqual({visible: seen.visible, canvas: seen.canvas, size: seen.size, reload: seen.reload,
                              orbit: seen.orbit, instructions: seen.instructions, liveKeys: seen.liveKeys},
                             {visible: true, canvas: false, size: false, reload: false, orbit: false, instructions: false, liveKeys: []});
            // The module's loader (NAME.js) is never put in the page, so
            // nothing fetches the module either (no engine times file://
            // loads as resources, so the page's elements say it).
            const loaded = await page.evaluate(() => ({
                scripts: [...document.scripts].map((s) => s.getAttribute("src")).filter(Boolean),
                module: window.Module !== undefined}));
            assert.deepEqual(loaded, {scripts: ["software.js", "viewer.js"], module: false}, "what the page loaded");
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });

        test("after a lost WebGL context the page draws on in software and says why", async (t) => {
            const page = await web.openViewer(browser, program, {drawing: "webgl"});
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
            // The next frame is drawn in software, on the canvas put in the
            // lost one's place: the picture the desktop has after as many
            // idle calls, the keys still steering.
            const picture = await web.advance(page, 30);
            const seen = await shown(page);
            const words = await page.evaluate(() => ({
                text: document.getElementById("software").textContent,
                drawing: window.viewerDrawing, failure: window.viewerFailure ?? null,
                focus: document.activeElement?.id ?? null}));
            assert.deepEqual({drawing: words.drawing, failure: words.failure, visible: seen.visible,
                              canvas: seen.canvas, size: seen.size, orbit: seen.orbit,
                              liveKeys: seen.liveKeys.length},
                             {drawing: "software", failure: null, visible: false, canvas: true, size: true,
                              orbit: true, liveKeys: web.viewers[program].keys.length});
            assert.match(words.text, new RegExp(`^${program} draws in software: the browser took back its ` +
                                                "WebGL context\\. .* it draws with WebGL again when the browser gives the context back"));
            const file = path.join(require("node:os").tmpdir(), `viewers-lost-${process.pid}-${program}.ppm`);
            try {
                web.desktopPicture(program, [60], file);
                const share = web.compare(picture, file, {tolerance: 4}).agreement;
                assert.ok(share >= 0.99, `${(share * 100).toFixed(2)} % of pixels within 4 levels of the ` +
                                         "desktop's after 60 idle calls, below the pictures' floor of 99 % " +
                                         "(pictures.test.cjs)");
            } finally {
                require("node:fs").rmSync(file, {force: true});
            }
            const stop = web.viewers[program].steering.stop;
            await web.press(page, stop);
            const held = await web.advance(page, 1);
            assert.ok(web.samePicture(await web.advance(page, 5), held), `the stop key (${stop}) did not hold the picture`);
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
