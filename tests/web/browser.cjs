// What the browser tests share: the site served on 127.0.0.1, headless
// Chromium with WebGL through SwiftShader, and a stepped clock put into each
// page before its scripts run, so GLUT's idle calls and frames happen only
// when a test makes them.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {execFileSync} = require("node:child_process");
const {serveSite} = require("../../web/serve.cjs");

let puppeteer;
try {
    puppeteer = require("puppeteer-core");
} catch {
    throw new Error("puppeteer-core is missing: scripts/web installs it into build-web/test-tools");
}

const site = process.env.WEB_SITE || path.resolve(__dirname, "../../build-web/site");

const viewers = {
    blockscene: {width: 500, height: 500, background: [255, 255, 255]},
    beamscene: {width: 600, height: 600, background: [0, 0, 0]},
};

function chromiumPath() {
    if (process.env.CHROMIUM)
        return process.env.CHROMIUM;
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
        const file = path.join(dir, "chromium");
        if (fs.existsSync(file))
            return file;
    }
    throw new Error("no chromium on PATH (Debian package chromium), nor CHROMIUM set");
}

// One browser and one server for a test file; close() ends both.
async function startBrowser({webgl = true} = {}) {
    for (const file of ["index.html", "blockscene.html", "blockscene.js", "blockscene.wasm",
                        "beamscene.html", "beamscene.js", "beamscene.wasm"])
        assert.ok(fs.existsSync(path.join(site, file)), `${file} is not in ${site}: run scripts/web`);
    const server = await serveSite(site, 0);
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-chromium-"));
    const args = [
        "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        `--user-data-dir=${profile}`,
    ];
    if (!webgl)
        args.push("--disable-webgl");
    if (process.getuid?.() === 0)
        args.push("--no-sandbox");
    const browser = await puppeteer.launch({
        executablePath: chromiumPath(), headless: true, args,
        ignoreDefaultArgs: ["--enable-automation"],
        defaultViewport: {width: 1000, height: 1000},
    });
    return {
        browser,
        url: (name) => `http://127.0.0.1:${server.address().port}/${name}`,
        async close() {
            await browser.close();
            await new Promise((resolve) => server.close(resolve));
            fs.rmSync(profile, {recursive: true, force: true});
        },
    };
}

// Runs in the page before any of its scripts: timers and animation frames
// wait in queues of their own until the test runs them. GLUT's idle handler
// is the page's only timer (it re-arms itself after each call), its display
// handler the only animation frame.
function steppedClock() {
    const timers = [];
    const frames = [];
    let next = 1;
    let idleCalls = 0;
    let framesDrawn = 0;
    let started;
    const whenStarted = new Promise((resolve) => { started = resolve; });
    window.setTimeout = (fn, delay, ...args) => {
        timers.push({id: next, fn, args});
        started();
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
        return next++;
    };
    window.cancelAnimationFrame = (id) => {
        const i = frames.findIndex((f) => f.id === id);
        if (i >= 0)
            frames.splice(i, 1);
    };
    function idle(n) {
        for (let i = 0; i < n; ++i) {
            if (timers.length !== 1)
                throw new Error(`expected GLUT's idle timer alone, found ${timers.length} timers`);
            const t = timers.shift();
            t.fn(...t.args);
            ++idleCalls;
        }
    }
    function frame() {
        const due = frames.splice(0);
        for (const f of due)
            f.fn(performance.now());
        framesDrawn += due.length;
        return due.length;
    }
    // The canvas as drawn by the frame just run, rows from the top, RGB.
    function pixels() {
        const gl = window.Module.ctx;
        const w = gl.drawingBufferWidth;
        const h = gl.drawingBufferHeight;
        const rgba = new Uint8Array(w * h * 4);
        gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        const rgb = new Uint8Array(w * h * 3);
        for (let y = 0; y < h; ++y) {
            const from = (h - 1 - y) * w * 4;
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
        pixels,
        // n more idle calls, then the frame they asked for, and its picture.
        advance(n) {
            idle(n);
            const drawn = frame();
            if (n > 0 && drawn !== 1)
                throw new Error(`expected one frame after ${n} idle calls, ${drawn} were drawn`);
            return pixels();
        },
        state: () => ({idleCalls, framesDrawn, timers: timers.length, frames: frames.length}),
    };
}

function decodePicture({width, height, rgb}) {
    return {width, height, rgb: Buffer.from(rgb, "base64")};
}

// A new page whose console errors, page errors and failed requests are
// collected in page.problems.
async function watchedPage(chromium) {
    const page = await chromium.browser.newPage();
    page.problems = [];
    page.on("console", (m) => {
        if (m.type() === "error")
            page.problems.push(`console: ${m.text()}`);
    });
    page.on("pageerror", (e) => page.problems.push(`page error: ${e.message}`));
    page.on("requestfailed", (r) => page.problems.push(`request failed: ${r.url()}`));
    return page;
}

// A viewer page under the stepped clock, its module started: the reshape
// and the first idle call are queued, nothing is drawn yet. Its problems
// are collected as watchedPage's are.
async function openViewer(chromium, program) {
    const page = await watchedPage(chromium);
    await page.evaluateOnNewDocument(steppedClock);
    await page.goto(chromium.url(`${program}.html`), {waitUntil: "load"});
    await page.evaluate(() => window.steppedClock.whenStarted);
    return page;
}

// Picture of the canvas after n more idle calls.
async function advance(page, n) {
    return decodePicture(await page.evaluate((k) => window.steppedClock.advance(k), n));
}

// Real key presses through Chromium's input, one by one; an upper-case
// letter is typed with Shift held, as a user would.
async function press(page, keys) {
    for (const c of keys) {
        if (/[A-Z]/.test(c)) {
            await page.keyboard.down("Shift");
            await page.keyboard.press(`Key${c}`);
            await page.keyboard.up("Shift");
        } else if (/[a-z]/.test(c)) {
            await page.keyboard.press(`Key${c.toUpperCase()}`);
        } else if (/[0-9]/.test(c)) {
            await page.keyboard.press(`Digit${c}`);
        } else {
            await page.keyboard.press(c);
        }
    }
}

// A real click (pointer down and up over the element's middle, after
// scrolling it into view), as a user's mouse makes it.
async function click(page, selector) {
    await page.click(selector);
}

function readPpm(file) {
    const data = fs.readFileSync(file);
    const header = data.toString("latin1", 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
    assert.ok(header, `${file} is not a binary PPM`);
    const width = Number(header[1]);
    const height = Number(header[2]);
    const rgb = data.subarray(header[0].length);
    assert.equal(rgb.length, width * height * 3, `${file}: pixel data of the wrong length`);
    return {width, height, rgb};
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

// Share of pixels whose channels all differ by at most the tolerance.
function agreement(a, b, tolerance) {
    assert.deepEqual([a.width, a.height], [b.width, b.height], "pictures of different sizes");
    let same = 0;
    for (let i = 0; i < a.rgb.length; i += 3) {
        if (Math.abs(a.rgb[i] - b.rgb[i]) <= tolerance &&
            Math.abs(a.rgb[i + 1] - b.rgb[i + 1]) <= tolerance &&
            Math.abs(a.rgb[i + 2] - b.rgb[i + 2]) <= tolerance)
            ++same;
    }
    return same / (a.width * a.height);
}

function crop(picture, x0, y0, width, height) {
    const rgb = Buffer.alloc(width * height * 3);
    for (let y = 0; y < height; ++y)
        picture.rgb.copy(rgb, y * width * 3, ((y0 + y) * picture.width + x0) * 3,
                         ((y0 + y) * picture.width + x0 + width) * 3);
    return {width, height, rgb};
}

function countColour(picture, colour, tolerance) {
    let n = 0;
    for (let i = 0; i < picture.rgb.length; i += 3) {
        if (Math.abs(picture.rgb[i] - colour[0]) <= tolerance &&
            Math.abs(picture.rgb[i + 1] - colour[1]) <= tolerance &&
            Math.abs(picture.rgb[i + 2] - colour[2]) <= tolerance)
            ++n;
    }
    return n;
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
    viewers, startBrowser, steppedClock, watchedPage, openViewer, advance, press, click, desktopPicture, agreement,
    crop, countColour, samePicture, writePpm, readPpm, keepDir,
};
