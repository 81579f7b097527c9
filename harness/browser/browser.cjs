// What the browser tests share: the site served on 127.0.0.1, one of three
// browser engines (Chromium headless with WebGL through SwiftShader; Firefox
// and WebKit headed on the display in DISPLAY, the tests' own Xvfb from
// on_private_xvfb, WebGL through Mesa's llvmpipe) driven by its driver
// family behind one set of page methods, a stepped clock put into each page
// before its scripts run, so GLUT's idle calls and frames happen only when a
// test makes them, and the pictures. WEB_ENGINE names the engine (ctest sets
// it per test); engines.cjs says what each needs and lacks.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {execFileSync} = require("node:child_process");
const http = require("node:http");
const {serveSite} = require("../../web/server/serve.cjs");

const site = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");

// Each viewer's facts table (NAME/facts.json): window, colours and keys.
const {viewers} = require("./facts.cjs");

const engines = require("./engines.cjs");
const engine = process.env.WEB_ENGINE || "chromium";
if (!Object.hasOwn(engines, engine))
    throw new Error(`WEB_ENGINE=${engine}: not one of ${Object.keys(engines).join(", ")}`);
const facts = engines[engine];

// The engine's driver family. Each driver's launch(engine, options) gives a
// browser with newPage() and close(); each page offers the same methods:
// evaluate(fn, ...args), load(url, preload), setViewport(viewport),
// press(key), click(selector), tap(selector), screenshotElement(selector,
// file), accessible(selector, {role, name}), readProblems() (page.problems
// as of then), bringToFront() and close().
const driver = require(`./drivers/${facts.driver}.cjs`);

// The size of each browser window (the screen in engines.cjs leaves room
// for it and its frame), in CSS pixels.
const windowSize = {width: 1000, height: 1000};

function onPath(name) {
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
        const file = path.join(dir, name);
        if (fs.existsSync(file))
            return file;
    }
    throw new Error(`no ${name} on PATH: scripts/web-test-tools installs the browser engines`);
}

// Scripts for an engine whose driver cannot run one before the page's own
// (WebKit): the tests' server puts them at the top of the page it serves,
// named by the page's query (?preload=N). The shipped site carries none.
const preloads = new Map();
function preloaded(url, source) {
    const id = String(preloads.size + 1);
    preloads.set(id, source);
    return `${url}${url.includes("?") ? "&" : "?"}preload=${id}`;
}

// One engine's browser and a server for a test file; close() ends both.
// url(name), newPage() and what the server sent (served, a list of
// [file, bytes]) and refuses (refuse(file, answer) until refuse(null): the
// request ended unanswered, or the answer {status, type, body} in place of
// the file) are the tests' view of it. webgl and javascript false turn those
// off in the engine (webgl "blocklisted", Chromium's alone: Chromium
// refusing WebGL on its software renderer, as on a machine without a
// graphics card); program names the engine's program (the browser, or
// WebKit's driver) in place of the one its variable in engines.cjs names or
// the one found on PATH. fineClock gives pages a performance.now to the
// microsecond where the engine would round it to the millisecond (Firefox;
// the benchmark's). reducedMotion has every page of the browser see the
// person's setting prefers-reduced-motion: reduce, as the engine's driver can
// set it (lacks.reducedMotion says where it cannot).
// held true puts a holding front before the server: hold(file) keeps that
// file's answers back until the function it returns is called, and
// requested lists the files asked for, in the order the requests came.
async function startBrowser({webgl = true, javascript = true, program, gpu, fineClock, reducedMotion = false,
                             held = false} = {}) {
    const pages = Object.keys(viewers).flatMap((p) => [`${p}.html`, `${p}.js`, `${p}.wasm`]);
    for (const file of ["index.html", ...pages])
        assert.ok(fs.existsSync(path.join(site, file)), `${file} is not in ${site}: run scripts/web`);
    if (facts.display)
        assert.ok(process.env.DISPLAY, `${engine} is shown on a display: run the tests under on_private_xvfb (ctest does)`);
    const served = [];
    let refused = null;
    let answer = true;
    const server = await serveSite(site, 0, {
        served: (name, bytes) => served.push([name.replace(/^\//, ""), bytes]),
        refused: (name) => name.replace(/^\//, "") === refused && answer,
        preload: (query) => preloads.get(query.get("preload")),
    });
    const front = held ? await holdingFront(server.address().port) : null;
    const base = `http://127.0.0.1:${(front?.server ?? server).address().port}/`;
    const closeServers = async () => {
        if (front)
            await front.close();
        await new Promise((resolve) => server.close(resolve));
    };
    let browser;
    try {
        const executable = program ?? process.env[facts.variable] ?? onPath(facts.program);
        browser = await driver.launch(engine, {executable, windowSize, webgl, javascript, preloaded, gpu, fineClock,
                                               reducedMotion});
    } catch (e) {
        await closeServers();
        throw new Error(`${engine} did not start: ${e.message}`);
    }
    return {
        engine,
        browser,
        webgl,
        served,
        hold: (name) => front.hold(name),
        requested: front?.requested,
        url: (name) => base + name,
        refuse(name, instead = true) {
            refused = name;
            answer = instead;
        },
        newPage: () => browser.newPage(),
        async close() {
            await browser.close();
            await closeServers();
        },
    };
}

// An HTTP front on 127.0.0.1 that passes each request to the server on the
// port given, as it came, and its answer back, except that the answers for
// a file held (hold(name), by its path in the site) wait until the function
// hold returned is called: a download that has begun and not yet come.
async function holdingFront(port) {
    const held = new Map();
    const requested = [];
    const agent = new http.Agent({keepAlive: true});
    const server = http.createServer((request, answer) => {
        const name = decodeURIComponent(new URL(request.url, "http://front").pathname.replace(/^\//, ""));
        requested.push(name);
        const pass = () => {
            const onward = http.request({host: "127.0.0.1", port, method: request.method, path: request.url,
                                         headers: request.headers, agent}, (reply) => {
                answer.writeHead(reply.statusCode, reply.statusMessage, reply.headers);
                reply.pipe(answer);
            });
            onward.on("error", () => answer.destroy());
            request.pipe(onward);
        };
        const wait = held.get(name);
        if (wait)
            wait.then(pass);
        else
            pass();
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    return {
        server,
        requested,
        hold(name) {
            let release;
            held.set(name, new Promise((resolve) => { release = resolve; }));
            return () => {
                held.delete(name);
                release();
            };
        },
        async close() {
            agent.destroy();
            server.closeAllConnections();
            await new Promise((resolve) => server.close(resolve));
        },
    };
}

// Runs in the page before any of its scripts: the page's clock
// (performance.now and the frames' time) stands still, and animation frames
// and timers wait in queues of their own, until the test moves them. GLUT's
// loop (web/glut/glut_loop.js) is the page's only animation frame and arms no
// timer; each frame makes the idle calls its time holds at the loop's
// cadence, so idle(n) moves the clock on n cadences and the next frame makes
// those n calls, then the display they ask for.
function steppedClock() {
    const timers = [];
    const frames = [];
    let next = 1;
    // Milliseconds, whole cadences from 0, so that no rounding loses a call.
    let now = 0;
    let framesDrawn = 0;
    // Idle calls asked for and not yet made by a frame.
    let pending = 0;
    let started;
    const whenStarted = new Promise((resolve) => { started = resolve; });
    Object.defineProperty(performance, "now", {value: () => now, configurable: true});
    window.setTimeout = (fn, delay, ...args) => {
        timers.push({id: next, fn, args});
        return next++;
    };
    window.clearTimeout = (id) => {
        const i = timers.findIndex((t) => t.id === id);
        if (i >= 0)
            timers.splice(i, 1);
    };
    window.setInterval = () => { throw new Error("the stepped clock has no intervals"); };
    window.requestAnimationFrame = (fn) => {
        frames.push({id: next, fn});
        started();
        return next++;
    };
    window.cancelAnimationFrame = (id) => {
        const i = frames.findIndex((f) => f.id === id);
        if (i >= 0)
            frames.splice(i, 1);
    };
    const loop = () => window.Module.glutLoop;
    const idleCalls = () => window.Module?.glutLoop?.idleCalls ?? 0;
    // The frames asked for, run `calls` cadences after the last, which must
    // make those calls.
    function frameAfter(calls) {
        if (timers.length !== 0)
            throw new Error(`expected no timer between frames (GLUT's loop, web/glut/glut_loop.js, runs from ` +
                            `animation frames alone), found ${timers.length}`);
        if (calls > 0)
            now += calls * loop().cadence;
        const before = idleCalls();
        const due = frames.splice(0);
        for (const f of due)
            f.fn(now);
        framesDrawn += due.length;
        const made = idleCalls() - before;
        // A page whose module stopped makes none.
        if (made !== calls && window.viewerFailure === undefined)
            throw new Error(`expected ${calls} idle calls in a frame ${calls} cadences of ` +
                            `${loop().cadence} ms after the last (web/glut/glut_loop.js), ${made} were made`);
        return due.length;
    }
    // n more idle calls, made by the next frame; those beyond the most one
    // frame makes, by frames of their own first.
    function idle(n) {
        for (pending += n; pending > loop().most;) {
            const rest = pending - loop().most;
            frameAfter(loop().most);
            pending = rest;
        }
    }
    function frame() {
        const calls = pending;
        pending = 0;
        return frameAfter(calls);
    }
    // The frames asked for, run ms later (a tab hidden that long, or a page
    // held up): the idle calls they made, however many.
    function frameLater(ms) {
        now += ms;
        const before = idleCalls();
        for (const f of frames.splice(0))
            f.fn(now);
        return idleCalls() - before;
    }
    // The canvas as drawn by the frame just run, rows from the top, RGB:
    // WebGL's drawing buffer (rows from the bottom), or the 2D context's
    // picture where the page draws in software.
    function pixels() {
        let w, h, rgba, bottomUp;
        if (window.viewerDrawing === "software") {
            const canvas = window.Module.canvas;
            w = canvas.width;
            h = canvas.height;
            rgba = canvas.getContext("2d").getImageData(0, 0, w, h).data;
            bottomUp = false;
        } else {
            const gl = window.Module.ctx;
            w = gl.drawingBufferWidth;
            h = gl.drawingBufferHeight;
            rgba = new Uint8Array(w * h * 4);
            gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
            bottomUp = true;
        }
        const rgb = new Uint8Array(w * h * 3);
        for (let y = 0; y < h; ++y) {
            const from = (bottomUp ? h - 1 - y : y) * w * 4;
            for (let x = 0; x < w; ++x) {
                rgb[(y * w + x) * 3] = rgba[from + x * 4];
                rgb[(y * w + x) * 3 + 1] = rgba[from + x * 4 + 1];
                rgb[(y * w + x) * 3 + 2] = rgba[from + x * 4 + 2];
            }
        }
        let text = "";
        for (let i = 0; i < rgb.length; i += 0x8000)
            text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
        return {width: w, height: h, rgb: btoa(text)};
    }
    window.steppedClock = {
        whenStarted,
        idle,
        frame,
        frameLater,
        pixels,
        // n more idle calls, then the frame they asked for, and its picture.
        advance(n) {
            idle(n);
            const drawn = frame();
            if (n > 0 && drawn !== 1)
                throw new Error(`expected one frame after ${n} idle calls, ${drawn} were drawn`);
            return pixels();
        },
        state: () => ({idleCalls: idleCalls(), framesDrawn, timers: timers.length, frames: frames.length, now}),
    };
}

// Runs in the page before any of its scripts, where a test has the page
// draw in software: every canvas refuses WebGL, as a browser that turned
// it off does (a webglcontextcreationerror event, then no context).
function refuseWebgl() {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        if (/webgl/i.test(type)) {
            this.dispatchEvent(new WebGLContextEvent("webglcontextcreationerror",
                                                     {statusMessage: "WebGL refused by the tests"}));
            return null;
        }
        return getContext.call(this, type, ...rest);
    };
}

// How the viewer pages draw in these tests: "webgl", or "software" (WebGL
// refused, see refuseWebgl); WEB_DRAWING names it (ctest sets it for the
// suites run both ways), a test's own choice given to openViewer wins.
const drawing = process.env.WEB_DRAWING || "webgl";
if (!["webgl", "software"].includes(drawing))
    throw new Error(`WEB_DRAWING=${drawing}: not webgl or software`);

function decodePicture({width, height, rgb}) {
    return {width, height, rgb: Buffer.from(rgb, "base64")};
}


// A new page whose console errors, page errors and failed requests are
// collected in page.problems, where the engine reports them.
function watchedPage(browser) {
    return browser.newPage();
}

// Loads url in the page, the scripts given run in it before its own, also
// when the page reloads itself.
function goto(page, url, preload = []) {
    return page.load(url, preload);
}

// A phone as Chromium emulates one: touch events, 390 × 844 CSS pixels,
// three device pixels to each (a viewport for openViewer where the engine
// lacks no phone).
const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

// What the engine's driver lacks that a test asks for, each with the reason
// (phone: the emulation above).
const lacks = facts.lacks;

// The page's viewport made width × height CSS pixels: puppeteer's viewport
// (Chromium's emulation, with a phone's touch and scale where given), or
// WebKit's window made as much larger as its frame and toolbar take, no
// narrower than narrowest.
function setViewport(page, viewport) {
    return page.setViewport(viewport);
}

// The narrowest viewport the engine's window gives, in CSS pixels (WebKit's:
// MiniBrowser's toolbar); 0 where a test meets none.
const narrowest = facts.narrowest;

// A viewer page under the stepped clock, its module started: its first
// frame is asked for, nothing is drawn yet. Its problems
// are collected as watchedPage's are. A viewport given is set before the
// page loads; drawing ("webgl" or "software") is how it draws, the suite's
// (WEB_DRAWING) unless given.
async function openViewer(browser, program, {viewport, drawing: how = drawing} = {}) {
    const page = await watchedPage(browser);
    if (viewport)
        await setViewport(page, viewport);
    // A browser started without WebGL refuses it itself.
    const refuse = how === "software" && browser.webgl === true;
    await goto(page, browser.url(`${program}.html`), refuse ? [refuseWebgl, steppedClock] : [steppedClock]);
    await page.evaluate(() => window.steppedClock.whenStarted);
    const drawn = await page.evaluate(() => window.viewerDrawing);
    assert.equal(drawn, how, `${program}'s page draws with ${drawn}, where the test asked for ${how}`);
    return page;
}

// Resolves once fn, run in the page, returns true; fails after the time
// given. A page between two documents (navigating) is asked again.
async function waitFor(page, fn, ms = 30000) {
    const until = Date.now() + ms;
    for (;;) {
        let error = null;
        try {
            if (await page.evaluate(fn))
                return;
        } catch (e) {
            error = e;
        }
        assert.ok(Date.now() < until, `waited ${ms} ms for ${fn}${error ? `: ${error.message}` : ""}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// Picture of the canvas after n more idle calls.
async function advance(page, n) {
    return decodePicture(await page.evaluate((k) => window.steppedClock.advance(k), n));
}

// Real key presses through the engine's input (Chromium's and Firefox's
// through puppeteer, WebKit's through WebDriver actions), one by one: each
// character of a string, or each entry of a list (a character, or a named
// key such as "Enter" or "ArrowLeft", or "Shift+Tab"). An upper-case letter
// is typed with Shift held, as a user would.
async function press(page, keys) {
    for (const key of typeof keys === "string" ? [...keys] : keys)
        await page.press(key);
}

// A click with the engine's pointer input (a mouse press and release at the
// middle of the element the selector names), scrolled into view first.
function click(page, selector) {
    return page.click(selector);
}

// A PNG file of the element the selector names, as the engine shows it (in
// WebKit cut out of the window's screenshot, whose WebGL canvas is in place
// where WebKitWebDriver's element screenshot of it is not).
function screenshot(page, selector, file) {
    return page.screenshotElement(selector, file);
}

// The role and the accessible name of the element the selector names, as
// the engine's accessibility tree has them, when they are the role and name
// expected ({role, name}). WebKit computes them for WebDriver (Get Computed
// Role and Label); Chromium and Firefox find the elements of that role and
// name (puppeteer's ARIA query: Chromium's accessibility tree, Firefox's
// through WebDriver BiDi's accessibility locator), which must include this
// one; otherwise that it is not so is said.
function accessible(page, selector, expected) {
    return page.accessible(selector, expected);
}

// The page's console errors, page errors and failed requests so far.
function problems(page) {
    return page.readProblems();
}

// fn(...args) run in the page; its value, a promise's once settled.
function evaluate(page, fn, ...args) {
    return page.evaluate(fn, ...args);
}

function close(page) {
    return page.close();
}

// A binary PPM picture from its file, or from the data given.
function readPpm(file, data = fs.readFileSync(file)) {
    const header = data.toString("latin1", 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
    assert.ok(header, `${file} is not a binary PPM`);
    const width = Number(header[1]);
    const height = Number(header[2]);
    const rgb = data.subarray(header[0].length);
    assert.equal(rgb.length, width * height * 3, `${file}: pixel data of the wrong length`);
    return {width, height, rgb};
}

// A PNG picture from its file, or from the data given, as rows of RGB and,
// where the file has an alpha channel, alpha (a byte a pixel; else null):
// decoded by ImageMagick's convert, as 8-bit PAM.
function readPng(file, data = fs.readFileSync(file)) {
    const pam = execFileSync("convert", ["png:-", "-depth", "8", "pam:-"], {input: data, maxBuffer: 1 << 28});
    const end = pam.indexOf("ENDHDR\n");
    const fields = Object.fromEntries([...pam.toString("latin1", 0, Math.max(end, 0)).matchAll(/^(\w+) (\S+)$/gm)]
        .map(([, key, value]) => [key, value]));
    const width = Number(fields.WIDTH);
    const height = Number(fields.HEIGHT);
    const channels = Number(fields.DEPTH);
    assert.ok(pam.toString("latin1", 0, 3) === "P7\n" && end > 0 && fields.MAXVAL === "255" &&
              channels >= 1 && channels <= 4, `${file}: convert made no 8-bit PAM of it`);
    const samples = pam.subarray(end + "ENDHDR\n".length);
    assert.equal(samples.length, width * height * channels, `${file}: pixel data of the wrong length`);
    // One or two channels are grey (and alpha), three or four RGB (and alpha).
    const colours = channels <= 2 ? 1 : 3;
    const rgb = Buffer.alloc(width * height * 3);
    const alpha = channels % 2 === 0 ? Buffer.alloc(width * height) : null;
    for (let p = 0; p < width * height; ++p) {
        for (let c = 0; c < 3; ++c)
            rgb[p * 3 + c] = samples[p * channels + (colours === 1 ? 0 : c)];
        if (alpha)
            alpha[p] = samples[p * channels + colours];
    }
    return {width, height, rgb, alpha};
}

function writePpm(file, picture) {
    fs.writeFileSync(file, Buffer.concat([
        Buffer.from(`P6\n${picture.width} ${picture.height}\n255\n`), picture.rgb]));
}

// The desktop program's picture after the same course of idle calls and
// keys, from web_desktop_picture.
function desktopPicture(program, course, file) {
    const tool = process.env.WEB_DESKTOP_PICTURE;
    assert.ok(tool, "WEB_DESKTOP_PICTURE names no program (ctest sets it)");
    const args = [program, file, String(course[0])];
    for (let i = 1; i < course.length; i += 2)
        args.push(course[i], String(course[i + 1]));
    const camera = execFileSync(tool, args, {encoding: "utf8", timeout: 120000});
    return {picture: readPpm(file), camera: camera.trim()};
}

// The window harness's comparison of two pictures (viewer_picture compare,
// which the snapshot checks use too), each given as a picture or as the path of its PPM file: the
// share of pixels whose channels all lie within the tolerance (agreement),
// the count of those that do not (differing) and, for each colour named
// ({name: [r, g, b]}), its count within the tolerance in each picture
// (colours[name]: [in a, in b]). Pictures of different sizes fail.
function compare(a, b, {tolerance = 0, colours = {}} = {}) {
    const tool = process.env.WEB_PICTURE_TOOL;
    assert.ok(tool, "WEB_PICTURE_TOOL names no program (ctest sets it)");
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-compare-"));
    try {
        const fileOf = (picture, name) => {
            if (typeof picture === "string")
                return picture;
            const file = path.join(dir, name);
            writePpm(file, picture);
            return file;
        };
        const args = ["compare", fileOf(a, "a.ppm"), fileOf(b, "b.ppm"), "--tolerance", String(tolerance)];
        for (const [name, colour] of Object.entries(colours))
            args.push("--colour", `${name}=${colour.map((v) => v.toString(16).padStart(2, "0")).join("")}`);
        const text = execFileSync(tool, args, {encoding: "utf8", timeout: 60000});
        const result = {colours: {}};
        for (const line of text.trim().split("\n")) {
            const [word, ...rest] = line.split(" ");
            if (word === "size")
                result.sizes = rest.map(Number);
            else if (word === "agreement" || word === "differing")
                result[word] = Number(rest[0]);
            else if (word === "colour")
                result.colours[rest[0]] = [Number(rest[2]), Number(rest[3])];
        }
        assert.ok(result.sizes && result.agreement !== undefined && result.differing !== undefined,
                  `${tool} compare printed: ${text}`);
        const [wa, ha, wb, hb] = result.sizes;
        assert.deepEqual([wa, ha], [wb, hb], `pictures of different sizes: ${wa} × ${ha} and ${wb} × ${hb}`);
        return result;
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
}

function crop(picture, x0, y0, width, height) {
    const rgb = Buffer.alloc(width * height * 3);
    for (let y = 0; y < height; ++y)
        picture.rgb.copy(rgb, y * width * 3, ((y0 + y) * picture.width + x0) * 3,
                         ((y0 + y) * picture.width + x0 + width) * 3);
    return {width, height, rgb};
}

function samePicture(a, b) {
    return a.width === b.width && a.height === b.height && a.rgb.equals(b.rgb);
}

// Where a failing test leaves its pictures for a person to look at.
function keepDir() {
    const dir = path.join(site, "..", "test-pictures");
    fs.mkdirSync(dir, {recursive: true});
    return dir;
}

module.exports = {
    engine, viewers, phone, narrowest, startBrowser, steppedClock, refuseWebgl, drawing, watchedPage, goto, waitFor,
    setViewport, openViewer, advance, press, click, screenshot, accessible, problems, evaluate, close,
    desktopPicture, compare, crop, samePicture, writePpm, readPpm, readPng, keepDir, lacks,
};
