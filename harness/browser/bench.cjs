#!/usr/bin/env node
// A benchmark of the browser edition, not a test: per engine and page, the
// script and task time per frame, WebGL calls, draws and bytes uploaded per frame,
// the time inside the draws (and in Firefox and WebKit the handlers' time
// beyond it, where WebKit's drawing is not), frames per second at CPU
// throttling 1, 4 and 6 (Chromium's; the others at 1 alone), the time to the
// first frame and the page's weight, and Lighthouse's mobile figures.
// Chromium is measured twice: composited on the GPU (SwiftShader), as a
// phone composites, and as the browser tests run it (--disable-gpu:
// software compositing, which reads the canvas back on the page's main
// thread each frame, waiting for SwiftShader to draw it). With --baseline
// SITE the same for another build's site beside it, measured in the order
// A B B A (A: this build's site, B: the baseline). Beside each viewer page,
// in the same run and the order A H C C H A, the same page drawn by hand
// (H, handwritten.cjs: the viewer page's markup and style with plain WebGL,
// the module's own frame recorded in this engine and written out as
// statements), the limit the page is held against, and that drawing on a
// bare canvas (C): script, task and handler time and the first frame are
// printed as ratios to both. The first frame is timed warm (the files in
// the browser's cache), and in Chromium cold (its cache off) and on an
// emulated slow link (40 ms, 10 Mbit/s, cold). S: this build's site drawing in software (its pages
// refused WebGL, as the browser tests refuse it), measured beside A in the
// order A S ... S A (--drawing webgl leaves it out). A page with nothing but a WebGL clear per frame is
// measured too, to tell the engine's own pace from the pages'.
// scripts/bench-web builds the site and the tools and runs this.
// usage: harness/browser/bench.cjs [--baseline SITE] [--engines chromium,chromium-software,firefox,webkit]
//                           [--drawing webgl,software] [--no-lighthouse]
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {spawnSync} = require("node:child_process");

const root = path.resolve(__dirname, "../..");
const usage = "usage: harness/browser/bench.cjs [--baseline SITE] " +
    "[--engines chromium,chromium-software,firefox,webkit] [--drawing webgl,software] [--no-lighthouse]";
// The benchmark's engines: the tests' three, and Chromium as they launch it.
const benchEngines = {
    "chromium": {engine: "chromium", gpu: true},
    "chromium-software": {engine: "chromium", gpu: false},
    "firefox": {engine: "firefox"},
    "webkit": {engine: "webkit"},
};
const {viewers} = require("./facts.cjs");
const programs = Object.keys(viewers);

// Seconds: after the first frame, before measuring; each measurement; after
// a change of throttling, before measuring again.
const warmUp = 1.5;
const window_ = 4;
const settle = 1;
const throttlings = [1, 4, 6];
// Frames left out, then counted, for the WebGL calls.
const countAfter = 30;
const countOver = 60;

const sleep = (seconds) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));

// Runs in the page before its scripts: counts animation frames (GLUT's loop)
// and timer callbacks (a baseline's idle timer) and the milliseconds spent
// in them, and notes when the first frame ended (from navigation).
function frameMeter() {
    const setTimeoutBefore = window.setTimeout;
    const requestFrameBefore = window.requestAnimationFrame;
    const m = {frames: 0, idles: 0, handlerMs: 0, firstFrame: null};
    window.setTimeout = (fn, delay, ...args) => setTimeoutBefore((...a) => {
        const t0 = performance.now();
        ++m.idles;
        try {
            fn(...a);
        } finally {
            m.handlerMs += performance.now() - t0;
        }
    }, delay, ...args);
    window.requestAnimationFrame = (fn) => requestFrameBefore((time) => {
        const t0 = performance.now();
        ++m.frames;
        try {
            fn(time);
        } finally {
            const t1 = performance.now();
            m.handlerMs += t1 - t0;
            m.firstFrame ??= t1;
        }
    });
    window.benchMeter = {snapshot: () => ({...m, now: performance.now()})};
}

// The same counts without the handlers' time, where DevTools gives the
// script's time (Chromium): the fewer wrappers, the less they add to it.
function frameCounter() {
    const requestFrameBefore = window.requestAnimationFrame;
    const m = {frames: 0, idles: 0, handlerMs: 0, firstFrame: null};
    window.requestAnimationFrame = (fn) => requestFrameBefore((time) => {
        ++m.frames;
        fn(time);
        if (m.firstFrame === null)
            m.firstFrame = performance.now();
    });
    window.benchMeter = {snapshot: () => ({...m, now: performance.now()})};
}

// Runs in the page before its scripts: every WebGL call counted, its draws,
// the bytes handed to buffers and textures, and the milliseconds inside the
// draws (where an engine draws as it is called, its drawing). The draws
// alone are timed: a timer around each of the baseline's 2 100 calls would
// cost more than many of the calls themselves.
function glCounter() {
    const c = window.benchGl = {calls: 0, draws: 0, bytes: 0, ms: 0};
    const sizeOf = (data) => (data && typeof data === "object" && "byteLength" in data ? data.byteLength : 0);
    const uploads = {
        bufferData: (a) => sizeOf(a[1]),
        bufferSubData: (a) => (a.length > 4 ? a[4] * (a[2].BYTES_PER_ELEMENT ?? 1) : sizeOf(a[2])),
        texImage2D: (a) => sizeOf(a[a.length - 1]),
        texSubImage2D: (a) => sizeOf(a[a.length - 1]),
    };
    for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
        if (!type)
            continue;
        const proto = type.prototype;
        for (const name of Object.getOwnPropertyNames(proto)) {
            const d = Object.getOwnPropertyDescriptor(proto, name);
            if (typeof d.value !== "function" || name === "constructor")
                continue;
            const fn = d.value;
            const draw = /^draw(Arrays|Elements|RangeElements)/.test(name);
            const upload = uploads[name];
            proto[name] = function (...args) {
                ++c.calls;
                if (upload)
                    c.bytes += upload(args);
                if (!draw)
                    return fn.apply(this, args);
                ++c.draws;
                const t0 = performance.now();
                try {
                    return fn.apply(this, args);
                } finally {
                    c.ms += performance.now() - t0;
                }
            };
        }
    }
}

// The reference pages' canvas: the largest of the viewers' windows, from
// their facts tables.
const largest = Object.values(viewers).reduce((a, v) => (v.width * v.height > a.width * a.height ? v : a));

// A page that does nothing but clear its WebGL canvas each frame, at that
// size: the engine's pace with next to no work.
const webglOnly = `<!DOCTYPE html>
<!-- The benchmark's reference: a WebGL canvas cleared once per frame. -->
<html lang="en"><head><meta charset="utf-8"><title>WebGL alone</title><link rel="icon" href="data:,"></head>
<body><canvas id="canvas" width="${largest.width}" height="${largest.height}"></canvas><script>
const gl = document.getElementById("canvas").getContext("webgl", {alpha: false, antialias: false});
let n = 0;
function frame() {
    ++n;
    gl.clearColor((n % 60) / 60, 0.5, 0.5, 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>
`;

// A folder served as the site: copies of this build's files, the
// baseline's in baseline/, and the clear-only page (copies, as the server
// follows no link out of the site); each engine's run writes the
// hand-written pages into it. Removed by the caller.
function stage(site, baseline) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-bench-"));
    fs.cpSync(site, dir, {recursive: true, dereference: true});
    if (baseline)
        fs.cpSync(baseline, path.join(dir, "baseline"), {recursive: true, dereference: true});
    fs.writeFileSync(path.join(dir, "webgl-only.html"), webglOnly);
    return dir;
}

// ---- One engine (a process of its own, WEB_ENGINE set) ----

async function measureEngine(hasBaseline, software) {
    const web = require("./browser.cjs");
    const {writeHandwritten} = require("./handwritten.cjs");
    // Chromium composited on its GPU process, or as the tests run it.
    // Firefox's clock to the microsecond: its handlers take a fraction of the
    // millisecond it gives pages.
    const browser = await web.startBrowser({gpu: benchEngines[process.env.WEB_BENCH_ENGINE].gpu, fineClock: true});
    // Each viewer page beside its hand-written page (H), the baseline's and
    // its own drawn in software (S).
    const builds = (hasBaseline ? ["A", "S", "B", "H", "C", "C", "H", "B", "S", "A"] :
        ["A", "S", "H", "C", "C", "H", "S", "A"]).filter((b) => software || b !== "S");
    const file = (program, build) => ({A: "", S: "", B: "baseline/", H: "hand-", C: "bare-"}[build] +
                                      `${program}.html`);
    const refused = (build) => (build === "S" ? [web.refuseWebgl] : []);
    const results = [];
    try {
        for (const program of programs)
            await writeHandwritten(web, browser, process.env.WEB_SITE, program);
        // The clear-only page first: a fresh browser's first page also pays
        // for starting its GPU process, which no viewer page should.
        const pages = [["webgl-only", ["A"]], ...programs.map((p) => [p, builds])];
        for (const [program, order] of pages) {
            for (const build of order) {
                const reference = program === "webgl-only";
                const name = reference ? `${program}.html` : file(program, build);
                const timed = await timing(web, browser, name, build === "B" ? "baseline/" : "", refused(build));
                if (web.engine === "chromium") {
                    timed.coldFrame = await firstFrameOnly(web, browser, name, refused(build), {});
                    timed.slowFrame = await firstFrameOnly(web, browser, name, refused(build), slowLink);
                }
                const counted = reference ? {} : await counting(web, browser, name, refused(build));
                results.push({program, build, ...timed, ...counted});
                console.error(`bench: ${web.engine} ${program} ${build}: ${JSON.stringify(results.at(-1))}`);
            }
        }
    } finally {
        await browser.close();
    }
    return results;
}

async function timing(web, browser, file, prefix, preload) {
    const page = await web.watchedPage(browser);
    const servedBefore = browser.served.length;
    const chromium = web.engine === "chromium";
    await web.goto(page, browser.url(file), [...preload, chromium ? frameCounter : frameMeter]);
    await web.waitFor(page, () => window.benchMeter?.snapshot().firstFrame !== null);
    const first = await page.evaluate(() => window.benchMeter.snapshot());
    const weight = browser.served.slice(servedBefore)
        .filter(([name]) => prefix ? name.startsWith(prefix) : !name.startsWith("baseline/"))
        .reduce((sum, [, bytes]) => sum + bytes, 0);
    const cdp = chromium ? await page.createCDPSession() : null;
    // Seconds of script, and of the main thread's tasks, so far.
    const seconds = async () => {
        const {metrics} = await cdp.send("Performance.getMetrics");
        const of = (name) => metrics.find((m) => m.name === name).value;
        return {script: of("ScriptDuration"), task: of("TaskDuration")};
    };
    if (cdp)
        await cdp.send("Performance.enable");
    await sleep(warmUp);
    const fps = {};
    let scriptMs = null;
    let taskMs = null;
    let handlerMs = null;
    for (const rate of cdp ? throttlings : [1]) {
        if (cdp && rate !== 1) {
            await cdp.send("Emulation.setCPUThrottlingRate", {rate});
            await sleep(settle);
        }
        const s0 = cdp ? await seconds() : null;
        const a = await page.evaluate(() => window.benchMeter.snapshot());
        await sleep(window_);
        const b = await page.evaluate(() => window.benchMeter.snapshot());
        const s1 = cdp ? await seconds() : null;
        const frames = b.frames - a.frames;
        fps[rate] = frames / ((b.now - a.now) / 1000);
        if (rate === 1) {
            handlerMs = chromium ? null : (b.handlerMs - a.handlerMs) / frames;
            if (cdp) {
                scriptMs = (s1.script - s0.script) * 1000 / frames;
                taskMs = (s1.task - s0.task) * 1000 / frames;
            }
        }
    }
    if (cdp) {
        await cdp.send("Emulation.setCPUThrottlingRate", {rate: 1});
        await cdp.detach();
    }
    const problems = await web.problems(page);
    await page.close();
    if (problems.length)
        throw new Error(`${file}: ${problems.join("; ")}`);
    return {firstFrame: first.firstFrame, weight, scriptMs, taskMs, handlerMs, fps};
}

// Chromium's emulation of a slow link for the first frame: 40 ms each way,
// 10 Mbit/s.
const slowLink = {latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8};

// The first frame after navigation with the browser's cache off (cold), on
// the link given (DevTools' emulation), in Chromium.
async function firstFrameOnly(web, browser, file, preload, link) {
    const page = await web.watchedPage(browser);
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", {cacheDisabled: true});
    if (link.latency !== undefined)
        await cdp.send("Network.emulateNetworkConditions", {offline: false, ...link});
    await web.goto(page, browser.url(file), [...preload, frameCounter]);
    await web.waitFor(page, () => window.benchMeter?.snapshot().firstFrame !== null);
    const {firstFrame} = await page.evaluate(() => window.benchMeter.snapshot());
    await cdp.detach();
    await page.close();
    return firstFrame;
}

async function counting(web, browser, file, preload) {
    const page = await web.watchedPage(browser);
    await web.goto(page, browser.url(file), [...preload, frameMeter, glCounter]);
    const at = async (frames) => {
        for (const until = Date.now() + 60000; ; await sleep(0.05)) {
            const seen = await page.evaluate(() => window.benchMeter &&
                ({...window.benchGl, frames: window.benchMeter.snapshot().frames}));
            if (seen && seen.frames >= frames)
                return seen;
            if (Date.now() > until)
                throw new Error(`${file}: ${frames} frames not drawn in 60 s`);
        }
    };
    const a = await at(countAfter);
    const b = await at(countAfter + countOver);
    await page.close();
    const frames = b.frames - a.frames;
    return {calls: (b.calls - a.calls) / frames, draws: (b.draws - a.draws) / frames,
            bytes: (b.bytes - a.bytes) / frames, drawMs: (b.ms - a.ms) / frames};
}

// ---- Lighthouse, in Debian's Chromium, against the staged site ----

// An ES module package from the tools folder (import() does not read
// NODE_PATH), by its package's main file.
function importTool(nodePath, name) {
    const dir = path.join(nodePath, name);
    const {main} = JSON.parse(fs.readFileSync(path.join(dir, "package.json"), "utf8"));
    return import(require("node:url").pathToFileURL(path.join(dir, main)).href);
}

async function lighthouseRuns(dir, hasBaseline, nodePath) {
    const {serveSite} = require("../../web/server/serve.cjs");
    const {default: lighthouse} = await importTool(nodePath, "lighthouse");
    const chromeLauncher = await importTool(nodePath, "chrome-launcher");
    const server = await serveSite(dir, 0);
    const base = `http://127.0.0.1:${server.address().port}/`;
    const results = [];
    try {
        for (const program of programs) {
            for (const build of hasBaseline ? ["A", "B", "B", "A"] : ["A"]) {
                const url = `${base}${build === "B" ? "baseline/" : ""}${program}.html`;
                const profile = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-lighthouse-"));
                const chrome = await chromeLauncher.launch({
                    chromePath: process.env.CHROME_PATH || "/usr/bin/chromium",
                    userDataDir: profile,
                    chromeFlags: ["--headless=new", "--disable-gpu", "--use-angle=swiftshader",
                                  "--enable-unsafe-swiftshader", "--no-first-run",
                                  "--disable-background-networking", "--disable-component-update",
                                  ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
                });
                try {
                    const run = await lighthouse(url, {port: chrome.port, output: "json", logLevel: "error"});
                    const {categories, audits} = run.lhr;
                    const value = (id) => audits[id]?.numericValue;
                    results.push({
                        program, build,
                        performance: categories.performance?.score,
                        accessibility: categories.accessibility?.score,
                        bestPractices: categories["best-practices"]?.score,
                        seo: categories.seo?.score,
                        fcp: value("first-contentful-paint"), lcp: value("largest-contentful-paint"),
                        tbt: value("total-blocking-time"), si: value("speed-index"),
                        cls: value("cumulative-layout-shift"),
                        mainThread: value("mainthread-work-breakdown"), bootup: value("bootup-time"),
                        unusedJs: audits["unused-javascript"]?.details?.overallSavingsBytes ?? 0,
                        totalBytes: value("total-byte-weight"),
                        version: run.lhr.lighthouseVersion,
                    });
                    console.error(`bench: lighthouse ${program} ${build}: ${JSON.stringify(results.at(-1))}`);
                } finally {
                    await chrome.kill();
                    fs.rmSync(profile, {recursive: true, force: true});
                }
            }
        }
    } finally {
        await new Promise((resolve) => server.close(resolve));
    }
    return results;
}

// ---- The table ----

const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
function cell(values, digits, unit = "") {
    const xs = values.filter((v) => v !== null && v !== undefined);
    if (!xs.length)
        return "—";
    const f = (v) => v.toFixed(digits);
    const lo = Math.min(...xs);
    const hi = Math.max(...xs);
    return (f(lo) === f(hi) ? f(lo) : `${f(lo)}–${f(hi)}`) + unit;
}

// Script per frame where DevTools gives it (Chromium), else the time in the
// page's handlers.
const timeOf = (r) => r.scriptMs ?? r.handlerMs;

// The ratio of two lists' means, "—" where either has none.
function ratio(a, b) {
    const [xs, ys] = [a, b].map((vs) => vs.filter((v) => v !== null && v !== undefined));
    return xs.length && ys.length && mean(ys) !== 0 ? (mean(xs) / mean(ys)).toFixed(3) : "—";
}

function printEngine(engine, results, hasBaseline) {
    const builds = ["A", "S", "B", "H", "C"].filter((b) => results.some((r) => r.build === b));
    const rows = [
        ["script per frame (DevTools)", (r) => r.scriptMs, 2, " ms", true],
        ["main-thread tasks per frame (DevTools)", (r) => r.taskMs, 2, " ms", true],
        ["time in the handlers per frame", (r) => r.handlerMs, 2, " ms", true],
        ["time inside WebGL's draws per frame", (r) => r.drawMs, 2, " ms", true],
        // Where the engine draws inside its draw calls (WebKit on llvmpipe),
        // the handlers' time holds the drawing; without it, the script's.
        ["the handlers beyond WebGL's draws", (r) => (r.handlerMs === null ? null : r.handlerMs - r.drawMs),
         2, " ms", true],
        ["WebGL calls per frame", (r) => r.calls, 0, "", false],
        ["draws per frame", (r) => r.draws, 0, "", false],
        ["bytes uploaded per frame", (r) => r.bytes, 0, "", false],
        ...throttlings.map((t) => [`frames per second at ${t}x`, (r) => r.fps[t], 1, "", false]),
        ["first frame after navigation, warm", (r) => r.firstFrame, 0, " ms", true],
        ["first frame after navigation, cold", (r) => r.coldFrame, 0, " ms", true],
        ["first frame on a slow link (40 ms, 10 Mbit/s), cold", (r) => r.slowFrame, 0, " ms", true],
        ["page weight", (r) => r.weight, 0, " bytes", false],
    ];
    // Against the same page drawn by hand (H) and the bare canvas drawn by
    // hand (C), and A against B.
    const ratios = [["A", "H"], ["A", "C"], ["H", "C"], ...builds.filter((b) => b === "S" || b === "B").map((b) => [b, "H"]),
                    ...(hasBaseline ? builds.filter((b) => b === "A" || b === "S").map((b) => [b, "B"]) : [])];
    const lines = [];
    for (const program of programs) {
        lines.push(`${engine} ${program}` + builds.map((b) => ` | ${b}`).join("") +
                   ratios.map(([a, b]) => ` | ${a} / ${b}`).join(""));
        const of = (b, get) => results.filter((r) => r.program === program && r.build === b).map(get);
        for (const [label, get, digits, unit, compared] of rows) {
            lines.push(`  ${label}` + builds.map((b) => ` | ${cell(of(b, get), digits, unit)}`).join("") +
                       ratios.map(([a, b]) => ` | ${compared ? ratio(of(a, get), of(b, get)) : ""}`).join(""));
        }
    }
    const only = results.filter((r) => r.program === "webgl-only");
    lines.push(`${engine} WebGL alone (a clear per frame): ${cell(only.map(timeOf), 2, " ms")} of script ` +
               `(or handlers) and ${cell(only.map((r) => r.taskMs), 2, " ms")} of tasks a frame; frames per second ` +
               throttlings.map((t) => `at ${t}x ${cell(only.map((r) => r.fps[t]), 1)}`).join(", ") +
               `; first frame ${cell(only.map((r) => r.firstFrame), 0, " ms")}`);
    console.log(lines.join("\n"));
}

function printLighthouse(results, hasBaseline) {
    if (!results.length)
        return;
    const builds = hasBaseline ? ["A", "B"] : ["A"];
    const rows = [
        ["performance", (r) => r.performance, 2, ""], ["accessibility", (r) => r.accessibility, 2, ""],
        ["best practices", (r) => r.bestPractices, 2, ""], ["SEO", (r) => r.seo, 2, ""],
        ["first contentful paint", (r) => r.fcp, 0, " ms"], ["largest contentful paint", (r) => r.lcp, 0, " ms"],
        ["total blocking time", (r) => r.tbt, 0, " ms"], ["speed index", (r) => r.si, 0, " ms"],
        ["cumulative layout shift", (r) => r.cls, 3, ""],
        ["main-thread work", (r) => r.mainThread, 0, " ms"], ["script start-up", (r) => r.bootup, 0, " ms"],
        ["unused script", (r) => r.unusedJs, 0, " bytes"], ["bytes in all", (r) => r.totalBytes, 0, " bytes"],
    ];
    const lines = [`Lighthouse ${results[0].version}, mobile, in Chromium`];
    for (const program of programs) {
        lines.push(`lighthouse ${program}` + builds.map((b) => ` | ${b}`).join(""));
        for (const [label, get, digits, unit] of rows) {
            lines.push(`  ${label}` + builds.map((b) => ` | ${cell(results.filter(
                (r) => r.program === program && r.build === b).map(get), digits, unit)}`).join(""));
        }
    }
    console.log(lines.join("\n"));
}

// ---- The command ----

function parse(argv) {
    const options = {baseline: null, engines: ["chromium", "chromium-software", "firefox", "webkit"],
                     drawing: ["webgl", "software"], lighthouse: true};
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === "--baseline" && i + 1 < argv.length)
            options.baseline = path.resolve(argv[++i]);
        else if (argv[i] === "--engines" && i + 1 < argv.length)
            options.engines = argv[++i].split(",");
        else if (argv[i] === "--drawing" && i + 1 < argv.length)
            options.drawing = argv[++i].split(",");
        else if (argv[i] === "--no-lighthouse")
            options.lighthouse = false;
        else
            return null;
    }
    if (!options.engines.every((e) => Object.hasOwn(benchEngines, e)) ||
        !options.drawing.length || !options.drawing.every((d) => ["webgl", "software"].includes(d)))
        return null;
    return options;
}

async function main() {
    if (process.env.WEB_BENCH_ENGINE) {
        const results = await measureEngine(process.env.WEB_BENCH_BASELINE === "1",
                                            process.env.WEB_BENCH_SOFTWARE === "1");
        fs.writeFileSync(process.env.WEB_BENCH_OUT, JSON.stringify(results));
        return;
    }
    const options = parse(process.argv.slice(2));
    if (!options) {
        console.error(usage);
        process.exit(2);
    }
    const site = process.env.WEB_SITE || path.join(root, "build-web/site");
    for (const [what, dir] of [["site", site], ["baseline", options.baseline]]) {
        if (dir && !fs.existsSync(path.join(dir, "index.html"))) {
            console.error(`bench: no ${what} in ${dir}: build it with scripts/web`);
            process.exit(2);
        }
    }
    const hasBaseline = options.baseline !== null;
    const dir = stage(site, options.baseline);
    const tools = path.join(root, "build-web/test-tools/node_modules");
    const nodePath = [tools, process.env.NODE_PATH].filter(Boolean).join(path.delimiter);
    try {
        console.log(`A: ${site}` + (hasBaseline ? `\nB: ${options.baseline}` : ""));
        for (const engine of options.engines) {
            const out = path.join(dir, `${engine}.json`);
            const command = [process.execPath, __filename];
            const driven = benchEngines[engine].engine;
            if (require("./engines.cjs")[driven].display) {
                const onXvfb = process.env.ON_PRIVATE_XVFB || path.join(root, "build/harness/on_private_xvfb");
                if (!fs.existsSync(onXvfb)) {
                    console.error(`bench: no ${onXvfb}: build it first (cmake --build --preset default)`);
                    process.exit(2);
                }
                command.unshift(onXvfb, "1600x1200");
            }
            // The run's WEB_SITE is the folder of both sites, which has no
            // made tables beside it: the tables are this build's.
            const tables = process.env.VIEWERS_FACTS || path.join(path.dirname(site), "made", "viewers.json");
            const env = {...process.env, WEB_ENGINE: driven, WEB_SITE: dir, NODE_PATH: nodePath, VIEWERS_FACTS: tables,
                         WEB_BENCH_ENGINE: engine, WEB_BENCH_BASELINE: hasBaseline ? "1" : "0",
                         WEB_BENCH_SOFTWARE: options.drawing.includes("software") ? "1" : "0",
                         WEB_BENCH_OUT: out};
            const {status, error} = spawnSync(command[0], command.slice(1), {env, stdio: "inherit"});
            if (error || status !== 0)
                throw new Error(`${engine}: ${error?.message ?? `ended with status ${status}`}`);
            printEngine(engine, JSON.parse(fs.readFileSync(out, "utf8")), hasBaseline);
        }
        if (options.lighthouse)
            printLighthouse(await lighthouseRuns(dir, hasBaseline, tools), hasBaseline);
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
}

main().catch((e) => {
    console.error(`bench: ${e.message}`);
    process.exit(1);
});
