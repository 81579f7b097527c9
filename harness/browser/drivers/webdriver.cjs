// WebKit through WebKitWebDriver (W3C WebDriver, webdriver-client.cjs), which
// starts WebKitGTK's MiniBrowser in automation mode, behind the pages' methods
// that browser.cjs calls in every engine; what WebDriver cannot do the way
// puppeteer does is made up for here.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const os = require("node:os");
const {execFileSync} = require("node:child_process");
const webdriver = require("./webdriver-client.cjs");

// WebKitGTK's own browser, in the machine's multiarch library folder.
function miniBrowser() {
    if (process.env.MINIBROWSER)
        return process.env.MINIBROWSER;
    const found = fs.readdirSync("/usr/lib").map((d) => path.join("/usr/lib", d, "webkit2gtk-4.1/MiniBrowser"))
        .find((file) => fs.existsSync(file));
    if (!found)
        throw new Error("no /usr/lib/*/webkit2gtk-4.1/MiniBrowser: scripts/web-test-tools installs WebKitGTK");
    return found;
}

// The driver given as executable, one session, each page a window of
// windowSize. WebDriver has no call that runs a script before the page's own,
// so preloaded(url, source) gives the address under which the tests' server
// puts the script's source first in the page's head. reducedMotion: WebKitGTK
// takes prefers-reduced-motion from GTK's setting gtk-enable-animations, here
// false in a GTK settings file of the session's own (XDG_CONFIG_HOME), read
// where no XSETTINGS manager runs (the tests' private Xvfb has none).
async function launch(engine, {executable, windowSize, webgl, javascript, preloaded, reducedMotion = false}) {
    const args = ["--automation"];
    let env = process.env;
    let config = null;
    if (reducedMotion) {
        config = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-gtk-"));
        fs.mkdirSync(path.join(config, "gtk-3.0"));
        fs.writeFileSync(path.join(config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-enable-animations=false\n");
        env = {...process.env, XDG_CONFIG_HOME: config};
    }
    const removeConfig = () => config && fs.rmSync(config, {recursive: true, force: true});
    if (!webgl)
        args.push("--enable-webgl=false");
    if (!javascript)
        args.push("--enable-javascript=false");
    let session;
    try {
        session = await webdriver.start({
            driver: executable,
            env,
            capabilities: {"webkitgtk:browserOptions": {binary: miniBrowser(), args}},
            windowSize,
        });
    } catch (e) {
        removeConfig();
        throw e;
    }
    return {
        newPage: async () => new Page(await session.newWindow(), preloaded),
        async close() {
            await session.end();
            removeConfig();
        },
    };
}

// Runs in the page before its scripts: console errors, uncaught errors and
// rejections, and resources that failed to load, in window.testProblems
// (WebDriver reports none of them).
function problemWatcher() {
    const problems = window.testProblems = [];
    const error = console.error.bind(console);
    console.error = (...args) => {
        problems.push(`console: ${args.join(" ")}`);
        error(...args);
    };
    window.addEventListener("error", (e) => problems.push(
        e.target === window ? `page error: ${e.message}`
            : `request failed: ${e.target.src ?? e.target.href}`), true);
    window.addEventListener("unhandledrejection",
                            (e) => problems.push(`page error: ${e.reason?.message ?? e.reason}`));
}

// WebDriver's values of the named keys the tests type.
const keys = {
    Space: " ", Enter: "\uE007", Escape: "\uE00C", Tab: "\uE004", Backspace: "\uE003",
    ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015",
    Home: "\uE011", End: "\uE010", F2: "\uE032", Shift: "\uE008",
    Minus: "-", Period: ".", Slash: "/", Semicolon: ";", Quote: "'", BracketLeft: "[",
};

// One WebDriver window; page.problems is as of the last evaluate
// (readProblems asks anew).
class Page {
    constructor(window, preloaded) {
        this.window = window;
        this.preloaded = preloaded;
        this.problems = [];
    }

    async evaluate(fn, ...args) {
        const call = typeof fn === "function" ? `(${fn}).apply(null, arguments)` : `(${fn})`;
        const reply = await this.window.execute(
            `return Promise.resolve(${call}).then((value) => ({value, problems: ` +
            "(window.testProblems ?? []).slice()}));", args);
        this.problems = reply.problems;
        return reply.value;
    }

    // The preload, with the watcher of problems first, is put in by the
    // tests' server, so it comes back when the page reloads itself; a page
    // opened from disk (file://) carries neither.
    async load(url, preload) {
        const source = [problemWatcher, ...preload].map((fn) => `(${fn})();`).join("\n");
        await this.window.navigate(this.preloaded(url, source));
    }

    // The window made as much larger than the viewport as its frame and
    // toolbar take, no narrower than MiniBrowser's toolbar allows: the size
    // reached is checked, and kept for the screenshots (the window manager
    // may size the window again later).
    async setViewport(viewport) {
        assert.deepEqual(Object.keys(viewport).sort(), ["height", "width"],
                         "WebKit's window has a size and nothing else to emulate");
        this.viewport = viewport;
        const want = [viewport.width, viewport.height];
        const sizes = () => this.evaluate(() => [window.innerWidth, window.innerHeight,
                                                 window.outerWidth, window.outerHeight]);
        const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
        // A window being resized reports its outer and inner sizes from
        // different moments (an outer size of 390 beside an inner one of
        // 940 after 1000 × 1000), which make a frame of no size or less
        // (sent on, a height WebKitWebDriver refuses as invalid), or one too
        // large (1200 high seen where 1100 was set). So the frame is taken
        // only from two readings alike, a moment apart, whose frame is no
        // less than nothing, and the window sized again from each such
        // reading until the viewport is the one set; a size the driver
        // refuses is tried again once the window reads settled. Bounded in
        // time, not in tries, for a loaded machine.
        const bound = 20000;
        const until = Date.now() + bound;
        const seen = [];
        const note = (what) => {
            if (seen[seen.length - 1] !== what)
                seen.push(what);
        };
        await this.window.setRect(viewport);
        for (;;) {
            const first = await sizes();
            if (first[0] === want[0] && first[1] === want[1])
                return;
            await pause(100);
            const [iw, ih, ow, oh] = await sizes();
            const frame = [ow - iw, oh - ih];
            if (iw === want[0] && ih === want[1])
                return;
            if (first.join() !== [iw, ih, ow, oh].join()) {
                note(`${iw} × ${ih} in ${ow} × ${oh} (still changing)`);
            } else if (frame[0] < 0 || frame[1] < 0) {
                note(`${iw} × ${ih} in ${ow} × ${oh} (not yet settled)`);
            } else {
                note(`${iw} × ${ih} in ${ow} × ${oh}`);
                try {
                    await this.window.setRect({width: want[0] + frame[0], height: want[1] + frame[1]});
                } catch (e) {
                    if (e.webdriver !== "invalid argument")
                        throw e;
                    note(`${want[0] + frame[0]} × ${want[1] + frame[1]} refused: ${e.message}`);
                }
            }
            assert.ok(Date.now() < until,
                      `WebKit's viewport: ${want.join(" × ")} set, not reached in ${bound / 1000} s: ` +
                      `${seen.join(", then ")}`);
            await pause(200);
        }
    }

    // One key (a character, or a named key such as "Enter") as WebDriver
    // key actions, an upper-case letter, or a key written "Shift+KEY", with
    // Shift held.
    async press(key) {
        const shifted = key.match(/^Shift\+(.+)$/)?.[1];
        const name = shifted ?? key;
        const value = name.length === 1 ? name : keys[name];
        assert.ok(value, `no WebDriver value for the key ${key}`);
        const strokes = [{type: "keyDown", value}, {type: "keyUp", value}];
        if (shifted !== undefined || /^[A-Z]$/.test(key)) {
            strokes.unshift({type: "keyDown", value: keys.Shift});
            strokes.push({type: "keyUp", value: keys.Shift});
        }
        await this.window.actions([{type: "key", id: "keyboard", actions: strokes}]);
    }

    // WebKitWebDriver takes no element as a pointer's origin: the element is
    // scrolled into view and the pointer pressed at its middle in viewport
    // coordinates.
    async click(selector) {
        const [x, y] = await this.evaluate((s) => {
            const e = document.querySelector(s);
            e.scrollIntoView({block: "nearest"});
            const r = e.getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];
        }, selector);
        await this.window.click(x, y);
    }

    // engines.cjs says WebKit lacks a phone, so no test taps here.
    async tap() {
        throw new Error("WebKitWebDriver has no touch input");
    }

    // WebKitWebDriver's element screenshot of a WebGL canvas comes out
    // shifted down with a black band on top; its window screenshot is right,
    // so the element is cut out of that (ImageMagick). The page is scrolled
    // only if the element is not all in view, and then given time to show
    // the scroll: a screenshot taken at once can show the page as it was
    // before (one row off, seen on two busy cores). The window's size may
    // change under a shot (1062 and 1200 high seen where 1100 was set,
    // which changes the canvas's size too): a shot counts only when the
    // viewport is the one set, the shot is the viewport's size and the
    // element's box the same before and after it; else the window is sized
    // again and another taken.
    async screenshotElement(selector, file) {
        // Read at once: the page's frames and timers may be the stepped
        // clock's, which only the test moves.
        const look = () => this.evaluate((s) => {
            const e = document.querySelector(s);
            const from = [window.scrollX, window.scrollY];
            e.scrollIntoView({block: "nearest", inline: "nearest"});
            const r = e.getBoundingClientRect();
            const scale = window.devicePixelRatio;
            return {box: [r.left, r.top, r.width, r.height].map((v) => Math.round(v * scale)),
                    inner: [window.innerWidth, window.innerHeight],
                    shot: [window.innerWidth, window.innerHeight].map((v) => Math.round(v * scale)),
                    scrolled: from[0] !== window.scrollX || from[1] !== window.scrollY};
        }, selector);
        const settle = () => new Promise((resolve) => setTimeout(resolve, 500));
        const tries = 6, seen = [];
        for (let attempt = 1; attempt <= tries; ++attempt) {
            const before = await look();
            if (this.viewport && (before.inner[0] !== this.viewport.width || before.inner[1] !== this.viewport.height)) {
                seen.push(`viewport ${before.inner.join(" × ")}`);
                await this.setViewport(this.viewport).catch(() => {});
                await settle();
                continue;
            }
            if (before.scrolled)
                await settle();
            const png = await this.window.screenshot();
            const size = [png.readUInt32BE(16), png.readUInt32BE(20)]; // PNG's IHDR
            const afterwards = await look();
            if (size.join() !== before.shot.join() || afterwards.box.join() !== before.box.join()) {
                seen.push(`shot ${size.join(" × ")} of a viewport of ${before.shot.join(" × ")}, box ` +
                          `${before.box.join(",")} then ${afterwards.box.join(",")}`);
                await settle();
                continue;
            }
            const [x, y, w, h] = before.box;
            execFileSync("convert", ["png:-", "-crop", `${w}x${h}+${x}+${y}`, "+repage", file], {input: png});
            return;
        }
        throw new Error(`WebKit gave no steady shot of ${selector} in ${tries} tries` +
                        (this.viewport ? ` at the viewport set, ${this.viewport.width} × ${this.viewport.height}` : "") +
                        `: ${seen.join("; ")}`);
    }

    // The role and label WebKit computes for the element (WebDriver's Get
    // Computed Role and Get Computed Label).
    accessible(selector) {
        return this.window.computed(selector);
    }

    async readProblems() {
        await this.evaluate(() => null);
        return this.problems;
    }

    // Commands go to one window at a time, so each page is in front for its own.
    bringToFront() {
        return this.window.run(() => null);
    }

    close() {
        return this.window.close();
    }
}

module.exports = {launch};
