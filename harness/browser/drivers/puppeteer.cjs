// Chromium (over the DevTools protocol) and Firefox (over WebDriver BiDi)
// through puppeteer-core, behind the pages' methods that browser.cjs calls
// in every engine; a call those methods lack goes to puppeteer's own page.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

let puppeteer;
try {
    puppeteer = require("puppeteer-core");
} catch {
    throw new Error("puppeteer-core is missing: scripts/web-test-tools installs it into build-web/test-tools");
}

// puppeteer.launch's options for each engine: its program, a profile folder
// of its own, the window's size, WebGL and JavaScript on or off; for
// Chromium, compositing on its (SwiftShader) GPU process, as a phone
// composites, or, as the tests run it, in software.
const settings = {
    chromium({executable, profile, windowSize, webgl, javascript, gpu}) {
        const args = [
            "--headless", ...(gpu ? [] : ["--disable-gpu"]), "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--use-angle=swiftshader",
            // Chromium refusing WebGL on its software renderer, as on a
            // machine without a graphics card: a context creation error.
            ...(webgl === "blocklisted" ? ["--disable-software-rasterizer"] : ["--enable-unsafe-swiftshader"]),
            `--user-data-dir=${profile}`,
        ];
        if (!webgl)
            args.push("--disable-webgl");
        if (!javascript)
            args.push("--blink-settings=scriptEnabled=false");
        if (process.getuid?.() === 0)
            args.push("--no-sandbox");
        return {executablePath: executable, headless: true, args,
                ignoreDefaultArgs: ["--enable-automation"], defaultViewport: windowSize};
    },
    firefox({executable, profile, windowSize, webgl, javascript, fineClock, reducedMotion}) {
        return {browser: "firefox", executablePath: executable, headless: false,
                defaultViewport: windowSize, args: ["--profile", profile],
                extraPrefsFirefox: {...(webgl ? {} : {"webgl.disabled": true}),
                                    ...(javascript ? {} : {"javascript.enabled": false}),
                                    // The system's reduced motion, as Firefox takes it from the desktop.
                                    ...(reducedMotion ? {"ui.prefersReducedMotion": 1} : {}),
                                    // performance.now to the microsecond, not the millisecond.
                                    ...(fineClock ? {"privacy.reduceTimerPrecision": false,
                                                     "privacy.reduceTimerPrecision.unconditional": false} : {})}};
    },
};

// The engine's browser, started with the program given; its profile folder
// goes when the browser is closed or does not start.
// Chromium's pages see prefers-reduced-motion: reduce by its emulation of
// media features (DevTools), set on each page before it loads.
async function launch(engine, {executable, windowSize, webgl, javascript, gpu = false, fineClock = false,
                               reducedMotion = false}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), `viewers-${engine}-`));
    const removeProfile = () => fs.rmSync(profile, {recursive: true, force: true});
    let browser;
    try {
        browser = await puppeteer.launch(settings[engine]({executable, profile, windowSize, webgl, javascript, gpu,
                                                           fineClock, reducedMotion}));
    } catch (e) {
        removeProfile();
        throw e;
    }
    return {
        async newPage() {
            const page = await browser.newPage();
            if (reducedMotion && engine === "chromium")
                await page.emulateMediaFeatures([{name: "prefers-reduced-motion", value: "reduce"}]);
            return new Page(engine, page).withPuppeteerCalls();
        },
        async close() {
            await browser.close();
            removeProfile();
        },
    };
}

// A key as puppeteer names it in each engine: Chromium's letters and digits
// by their code, so that Shift makes the capital; Firefox's space by its
// character.
function keyName(engine, key) {
    if (engine === "chromium" && /^[a-zA-Z]$/.test(key))
        return `Key${key.toUpperCase()}`;
    if (engine === "chromium" && /^[0-9]$/.test(key))
        return `Digit${key}`;
    if (engine === "firefox" && key === "Space")
        return " ";
    return key;
}

// One page, its console errors, page errors and failed requests collected in
// page.problems as the engine reports them.
class Page {
    constructor(engine, page) {
        this.engine = engine;
        this.puppeteer = page;
        this.problems = [];
        page.on("console", (m) => {
            if (m.type() === "error")
                this.problems.push(`console: ${m.text()}`);
        });
        page.on("pageerror", (e) => this.problems.push(`page error: ${e.message}`));
        page.on("requestfailed", (r) => this.problems.push(`request failed: ${r.url()}`));
    }

    // The page, where a property it lacks is puppeteer's page's (its own
    // calls, such as $ or keyboard, bound to it).
    withPuppeteerCalls() {
        return new Proxy(this, {
            get(page, name) {
                if (name in page)
                    return page[name];
                const value = page.puppeteer[name];
                return typeof value === "function" ? value.bind(page.puppeteer) : value;
            },
        });
    }

    evaluate(fn, ...args) {
        return this.puppeteer.evaluate(fn, ...args);
    }

    // Loads url, the functions given run in the page before its own scripts,
    // in this document and any the page loads after it.
    async load(url, preload) {
        for (const fn of preload)
            await this.puppeteer.evaluateOnNewDocument(fn);
        await this.puppeteer.goto(url, {waitUntil: "load"});
    }

    // {width, height} in CSS pixels, and for Chromium's emulation a phone's
    // deviceScaleFactor, isMobile and hasTouch.
    setViewport(viewport) {
        return this.puppeteer.setViewport(viewport);
    }

    // One key (a character, or a named key such as "Enter"), an upper-case
    // letter, or a key written "Shift+KEY", with Shift held.
    async press(key) {
        const shifted = key.match(/^Shift\+(.+)$/)?.[1];
        const upper = shifted !== undefined || /^[A-Z]$/.test(key);
        if (upper)
            await this.puppeteer.keyboard.down("Shift");
        await this.puppeteer.keyboard.press(keyName(this.engine, shifted ?? key));
        if (upper)
            await this.puppeteer.keyboard.up("Shift");
    }

    // puppeteer scrolls the element into view and presses and releases the
    // mouse at its middle.
    click(selector) {
        return this.puppeteer.click(selector);
    }

    tap(selector) {
        return this.puppeteer.tap(selector);
    }

    async screenshotElement(selector, file) {
        await (await this.puppeteer.$(selector)).screenshot({path: file});
    }

    // The elements of the role and name expected, by puppeteer's ARIA query
    // (Chromium's accessibility tree, Firefox's through WebDriver BiDi's
    // accessibility locator), must include this one.
    async accessible(selector, expected) {
        const found = await this.puppeteer.$$(`::-p-aria([name=${JSON.stringify(expected.name)}]` +
                                              `[role=${JSON.stringify(expected.role)}])`);
        for (const handle of found) {
            if (await handle.evaluate((e, s) => e === document.querySelector(s), selector))
                return expected;
        }
        return {role: expected.role,
                name: `not ${JSON.stringify(expected.name)}: ${found.length} other elements have that role and name`};
    }

    async readProblems() {
        return this.problems;
    }

    bringToFront() {
        return this.puppeteer.bringToFront();
    }

    close() {
        return this.puppeteer.close();
    }
}

module.exports = {launch};
