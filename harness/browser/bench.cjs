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
// emulated slow link (40 ms, 10 Mbit/s, cold); the hand-written pages'
// data file (the module's recorded uploads, which a page written by hand
// would make in its own script) is given to them by DevTools there, off
// the link, and the bytes each build paid on the link are printed. Each
// build is loaded once before the rounds, so that warm is warm; with
// --rounds N the order is run N times, and first frames are printed as
// median and range, their ratios of medians. S: this build's site drawing in software (its pages
// refused WebGL, as the browser tests refuse it), measured beside A in the
// order A S ... S A (--drawing webgl leaves it out). A page with nothing but a WebGL clear per frame is
// measured too, to tell the engine's own pace from the pages'. The
// weight is printed as the files' sizes and as the bodies on the wire
// (compressed where the server sent a compressed copy, by the Accept-Encoding
// the engine sends, printed), and the limits (the table below) each with
// PASS, over or under.
// scripts/bench-web builds the site and the tools and runs this.
// usage: harness/browser/bench.cjs [--baseline SITE] [--engines chromium,chromium-software,firefox,webkit]
//                           [--drawing webgl,software] [--rounds N] [--no-lighthouse]
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {spawnSync} = require("node:child_process");

const root = path.resolve(__dirname, "../..");
const usage = "usage: harness/browser/bench.cjs [--baseline SITE] " +
    "[--engines chromium,chromium-software,firefox,webkit] [--drawing webgl,software] [--rounds N] [--no-lighthouse]";
// The benchmark's engines: the tests' three, and Chromium as they launch it.
const benchEngines = {
    "chromium": {engine: "chromium", gpu: true},
    "chromium-software": {engine: "chromium", gpu: false},
    "firefox": {engine: "firefox"},
    "webkit": {engine: "webkit"},
};
// The facts tables, read when first needed (the pure parts below need none).
const viewersOf = () => require("./facts.cjs").viewers;
const programsOf = () => Object.keys(viewersOf());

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

// A page that does nothing but clear its WebGL canvas each frame, at the
// size of the largest of the viewers' windows (from their facts tables):
// the engine's pace with next to no work.
const webglOnly = (largest = Object.values(viewersOf()).reduce(
    (a, v) => (v.width * v.height > a.width * a.height ? v : a))) => `<!DOCTYPE html>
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
// follows no link out of the site; with their times, as the server sends
// no compressed copy older than its file); each engine's run writes the
// hand-written pages into it. Removed by the caller.
function stage(site, baseline) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-bench-"));
    const copy = {recursive: true, dereference: true, preserveTimestamps: true};
    fs.cpSync(site, dir, copy);
    if (baseline)
        fs.cpSync(baseline, path.join(dir, "baseline"), copy);
    fs.writeFileSync(path.join(dir, "webgl-only.html"), webglOnly());
    return dir;
}

// Writes files ({name: bytes}) into the staged site dir with the compressed
// copies the site's own files have (NAME.br, NAME.gz, made as scripts/web
// makes them, where they are smaller), so that they are served as the
// site's pages are; copies of an earlier run's files are removed first.
function placeWithCopies(dir, files) {
    const {compressSite} = require("../../web/server/compress-site.cjs");
    const apart = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-bench-files-"));
    try {
        for (const [name, bytes] of Object.entries(files)) {
            fs.writeFileSync(path.join(apart, name), bytes);
            for (const ending of [".br", ".gz"])
                fs.rmSync(path.join(dir, name + ending), {force: true});
        }
        compressSite(apart);
        fs.cpSync(apart, dir, {recursive: true, preserveTimestamps: true});
    } finally {
        fs.rmSync(apart, {recursive: true, force: true});
    }
}

// ---- The limits the viewer pages are held to ----

// Each limit: a figure (of the rows printed) of the viewer page (A) at most
// max times the same page drawn by hand (H), or a build's figure at least
// min; in the engines named (all where none are). First frames are judged
// by their medians, the rest by their means.
const limits = [
    {what: "first frame, warm", figure: "firstFrame", ratio: ["A", "H"], max: 1.1,
     why: "the page shows its first live picture about as soon as its own markup and style allow"},
    {what: "first frame on the slow link", figure: "slowFrame", ratio: ["A", "H"], max: 1.1,
     why: "a phone on a slow link waits for the page's downloads no longer than for the page itself"},
    {what: "script per frame", figure: "scriptMs", ratio: ["A", "H"], max: 1.4, engines: ["chromium", "chromium-software"],
     why: "the layer's own work a frame is small beside the drawing's WebGL calls"},
    {what: "main-thread tasks per frame", figure: "taskMs", ratio: ["A", "H"], max: 1.1,
     engines: ["chromium", "chromium-software"], why: "a frame leaves the main thread as free as a page drawn by hand"},
    {what: "time in the handlers per frame", figure: "handlerMs", ratio: ["A", "H"], max: 1.4, engines: ["firefox"],
     why: "the same in Firefox, where DevTools gives no script time"},
    {what: "frames per second at 6x, software", figure: "fps6", build: "S", min: 58,
     why: "drawing without WebGL keeps the pace on a slow phone's CPU"},
    // 60 less 0.5: the edges of a 4 s count move it by a frame or two,
    // 0.25 a frame.
    {what: "frames per second at 6x, WebGL", figure: "fps6", build: "A", min: 59.5,
     why: "the full pace on a slow phone's CPU"},
];

// The figures limits name, from a result.
const figures = {
    firstFrame: {get: (r) => r.firstFrame, first: true},
    slowFrame: {get: (r) => r.slowFrame, first: true},
    scriptMs: {get: (r) => r.scriptMs},
    taskMs: {get: (r) => r.taskMs},
    handlerMs: {get: (r) => r.handlerMs},
    fps6: {get: (r) => r.fps?.[6]},
};

const known = (xs) => xs.filter((v) => v !== null && v !== undefined && !Number.isNaN(v));
const mean = (xs) => (xs.length ? xs.reduce((a, b) => a + b, 0) / xs.length : null);
function median(xs) {
    if (!xs.length)
        return null;
    const s = [...xs].sort((a, b) => a - b);
    const m = s.length >> 1;
    return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// The ratio of two lists' means (or medians), null where either has none
// or the second's is 0.
function ratioOf(a, b, statistic = mean) {
    const [x, y] = [a, b].map((vs) => statistic(known(vs)));
    return x === null || y === null || y === 0 ? null : x / y;
}

// A limit judged on one engine's results for one program: {value, mark},
// mark "PASS", "over" (a ratio above its max), "under" (a figure below its min) or
// null where the limit is not for this engine or the figure was not
// measured.
function judge(limit, engine, results, program) {
    if (limit.engines && !limit.engines.includes(engine))
        return {value: null, mark: null};
    const {get, first} = figures[limit.figure];
    const of = (build) => results.filter((r) => r.program === program && r.build === build).map(get);
    const value = limit.ratio ? ratioOf(of(limit.ratio[0]), of(limit.ratio[1]), first ? median : mean)
        : mean(known(of(limit.build)));
    if (value === null)
        return {value: null, mark: null};
    if (limit.ratio)
        return {value, mark: value <= limit.max ? "PASS" : "over"};
    return {value, mark: value >= limit.min ? "PASS" : "under"};
}

// The order of the builds over the rounds: the order given, N times.
const inRounds = (order, rounds) => Array.from({length: rounds}, () => order).flat();

// ---- One engine (a process of its own, WEB_ENGINE set) ----

// The Accept-Encoding the engine sends to a server on http://127.0.0.1 (as
// the benchmark's is): what a page of its own there is asked with.
async function acceptEncoding(web, browser) {
    const http = require("node:http");
    let seen = null;
    const server = http.createServer((request, response) => {
        if (request.url === "/")
            seen = request.headers["accept-encoding"] ?? "";
        response.writeHead(request.url === "/" ? 200 : 404, {"Content-Type": "text/html", "Cache-Control": "no-store"});
        response.end("<!DOCTYPE html><title>Accept-Encoding</title><link rel=\"icon\" href=\"data:,\">");
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    try {
        const page = await web.watchedPage(browser);
        await web.goto(page, `http://127.0.0.1:${server.address().port}/`);
        await page.close();
    } finally {
        server.closeAllConnections?.();
        await new Promise((resolve) => server.close(resolve));
    }
    return seen;
}

async function measureEngine(hasBaseline, software, rounds) {
    const web = require("./browser.cjs");
    const {makeHandwritten} = require("./handwritten.cjs");
    const programs = programsOf();
    // Chromium composited on its GPU process, or as the tests run it.
    // Firefox's clock to the microsecond: its handlers take a fraction of the
    // millisecond it gives pages.
    const browser = await web.startBrowser({gpu: benchEngines[process.env.WEB_BENCH_ENGINE].gpu, fineClock: true});
    // Each viewer page beside its hand-written page (H), the baseline's and
    // its own drawn in software (S).
    const round = (hasBaseline ? ["A", "S", "B", "H", "C", "C", "H", "B", "S", "A"] :
        ["A", "S", "H", "C", "C", "H", "S", "A"]).filter((b) => software || b !== "S");
    const file = (program, build) => ({A: "", S: "", B: "baseline/", H: "hand-", C: "bare-"}[build] +
                                      `${program}.html`);
    const refused = (build) => (build === "S" ? [web.refuseWebgl] : []);
    const results = [];
    // The hand-written pages' data files, base64, by name: given by DevTools
    // where the link is emulated.
    const given = {};
    let offered = null;
    try {
        offered = await acceptEncoding(web, browser);
        for (const program of programs) {
            const {files} = await makeHandwritten(web, browser, process.env.WEB_SITE, program);
            placeWithCopies(process.env.WEB_SITE, files);
            for (const [name, bytes] of Object.entries(files))
                if (name.endsWith(".bin"))
                    given[name] = bytes.toString("base64");
        }
        // Every page loaded once before it is measured, so that the first
        // round's warm loads find it in the cache as the later rounds' do.
        for (const program of programs) {
            for (const build of new Set(round)) {
                const page = await web.watchedPage(browser);
                await web.goto(page, browser.url(file(program, build)), [...refused(build), frameCounter]);
                await web.waitFor(page, () => window.benchMeter?.snapshot().firstFrame !== null);
                await page.close();
            }
        }
        // The clear-only page first: a fresh browser's first page also pays
        // for starting its GPU process, which no viewer page should.
        const pages = [["webgl-only", ["A"]], ...programs.map((p) => [p, inRounds(round, rounds)])];
        for (const [program, order] of pages) {
            for (const build of order) {
                const reference = program === "webgl-only";
                const name = reference ? `${program}.html` : file(program, build);
                const timed = await timing(web, browser, name, build === "B" ? "baseline/" : "", refused(build));
                if (web.engine === "chromium") {
                    // Cold on the loopback, the data file from the server as
                    // the page's files are (its 1 MB costs a few
                    // milliseconds there, less than DevTools takes to give it).
                    const cold = await firstFrameOnly(web, browser, name, refused(build), {});
                    const slow = await firstFrameOnly(web, browser, name, refused(build), slowLink,
                                                      ["H", "C"].includes(build) ? given : {});
                    Object.assign(timed, {coldFrame: cold.firstFrame, coldHtml: cold.html,
                                          slowFrame: slow.firstFrame, slowHtml: slow.html,
                                          slowPaid: slow.paid, slowGiven: slow.given, slowCodings: slow.codings});
                }
                const counted = reference ? {} : await counting(web, browser, name, refused(build));
                results.push({program, build, ...timed, ...counted});
                console.error(`bench: ${web.engine} ${program} ${build}: ${JSON.stringify(results.at(-1))}`);
            }
        }
    } finally {
        await browser.close();
    }
    return {acceptEncoding: offered, rounds, results};
}

async function timing(web, browser, file, prefix, preload) {
    const page = await web.watchedPage(browser);
    const servedBefore = browser.served.length;
    const chromium = web.engine === "chromium";
    await web.goto(page, browser.url(file), [...preload, chromium ? frameCounter : frameMeter]);
    await web.waitFor(page, () => window.benchMeter?.snapshot().firstFrame !== null);
    const first = await page.evaluate(() => window.benchMeter.snapshot());
    const ours = (name) => (prefix ? name.startsWith(prefix) : !name.startsWith("baseline/"));
    const weight = browser.served.slice(servedBefore).filter(([name]) => ours(name))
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
    // The bodies as they came over the wire (compressed where the server
    // sent a compressed copy), by the page's resource timing: the same in
    // every engine, and for a file revalidated from the cache, the body the
    // cache holds.
    const bodies = await page.evaluate(() => [...performance.getEntriesByType("navigation"),
                                              ...performance.getEntriesByType("resource")]
        .filter((e) => e.name.startsWith(location.origin))
        .map((e) => [new URL(e.name).pathname.replace(/^\//, ""), e.encodedBodySize]));
    const wire = bodies.filter(([name]) => ours(name)).reduce((sum, [, bytes]) => sum + bytes, 0);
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
    return {firstFrame: first.firstFrame, weight, wire: wire || null, scriptMs, taskMs, handlerMs, fps};
}

// Chromium's emulation of a slow link for the first frame: 40 ms each way,
// 10 Mbit/s.
const slowLink = {latency: 40, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8};

// The first frame after navigation with the browser's cache off (cold), on
// the link given (DevTools' emulation), in Chromium: {firstFrame, html (the
// page's arrival, its navigation's responseEnd), paid (the bytes of the
// answers that came over the link, as encoded), given (the bytes DevTools
// gave the page off the link), codings ({file: content coding})}. The files
// named in data ({name: base64}) are given to the page by DevTools
// (Fetch.fulfillRequest), before any link.
async function firstFrameOnly(web, browser, file, preload, link, data = {}) {
    const page = await web.watchedPage(browser);
    const cdp = await page.createCDPSession();
    const requests = new Map();
    const fulfilled = new Set();
    cdp.on("Network.requestWillBeSent", (e) => requests.set(e.requestId, {url: e.request.url, bytes: 0}));
    cdp.on("Network.responseReceived", (e) => {
        const r = requests.get(e.requestId);
        const headers = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
        if (r)
            r.coding = headers["content-encoding"] ?? "identity";
    });
    cdp.on("Network.loadingFinished", (e) => {
        const r = requests.get(e.requestId);
        if (r)
            r.bytes = e.encodedDataLength;
    });
    const names = Object.keys(data);
    if (names.length) {
        cdp.on("Fetch.requestPaused", (e) => {
            const name = new URL(e.request.url).pathname.replace(/^\//, "");
            if (!Object.hasOwn(data, name)) {
                cdp.send("Fetch.continueRequest", {requestId: e.requestId}).catch(() => {});
                return;
            }
            fulfilled.add(e.request.url);
            cdp.send("Fetch.fulfillRequest", {requestId: e.requestId, responseCode: 200, body: data[name],
                responseHeaders: [{name: "Content-Type", value: "application/octet-stream"},
                                  {name: "Content-Length", value: String(Buffer.byteLength(data[name], "base64"))}]})
                .catch(() => {});
        });
        await cdp.send("Fetch.enable", {patterns: names.map((n) => ({urlPattern: `*/${n}`, requestStage: "Request"}))});
    }
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", {cacheDisabled: true});
    if (link.latency !== undefined)
        await cdp.send("Network.emulateNetworkConditions", {offline: false, ...link});
    await web.goto(page, browser.url(file), [...preload, frameCounter]);
    await web.waitFor(page, () => window.benchMeter?.snapshot().firstFrame !== null);
    const {firstFrame} = await page.evaluate(() => window.benchMeter.snapshot());
    const html = await page.evaluate(() => performance.getEntriesByType("navigation")[0]?.responseEnd ?? null);
    await cdp.detach();
    await page.close();
    let paid = 0;
    let givenBytes = 0;
    const codings = {};
    for (const r of requests.values()) {
        if (!r.url.startsWith("http"))
            continue;
        const name = new URL(r.url).pathname.replace(/^\//, "");
        if (fulfilled.has(r.url)) {
            givenBytes += Buffer.byteLength(data[name], "base64");
            continue;
        }
        paid += r.bytes;
        codings[name] = r.coding;
    }
    return {firstFrame, html, paid, given: givenBytes, codings};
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
        for (const program of programsOf()) {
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

function cell(values, digits, unit = "") {
    const xs = known(values);
    if (!xs.length)
        return "—";
    const f = (v) => v.toFixed(digits);
    const lo = Math.min(...xs);
    const hi = Math.max(...xs);
    return (f(lo) === f(hi) ? f(lo) : `${f(lo)}–${f(hi)}`) + unit;
}

// A first frame's cell: the median, and the range where there are more.
function medianCell(values, digits, unit = "") {
    const xs = known(values);
    if (xs.length < 2)
        return cell(xs, digits, unit);
    return `${median(xs).toFixed(digits)}${unit} (${cell(xs, digits)})`;
}

// Script per frame where DevTools gives it (Chromium), else the time in the
// page's handlers.
const timeOf = (r) => r.scriptMs ?? r.handlerMs;

const ratioCell = (a, b, statistic) => {
    const r = ratioOf(a, b, statistic);
    return r === null ? "—" : r.toFixed(3);
};

// The engine's Accept-Encoding, and the copy the site's server sends for it.
function codingLine(engine, offered) {
    const {codingsTaken} = require("../../web/server/site-files.cjs");
    const best = offered === null ? undefined : codingsTaken(new Map([["accept-encoding", [offered]]]))[0];
    const sent = {br: "Brotli (NAME.br)", gzip: "gzip (NAME.gz)"}[best] ?? "the files as they are";
    const note = best === "br" ? "" : offered === null ? " (not seen)" :
        "; Brotli is not taken, so the bytes on the wire are " + (best === "gzip" ? "gzip's" : "uncompressed");
    return `${engine} sends Accept-Encoding: ${JSON.stringify(offered)} on http://127.0.0.1; ` +
           `the server sends ${sent}${note}`;
}

// The limits' lines for one engine: each limit, per program, its figure and
// PASS, over or under.
function limitLines(engine, results) {
    const lines = [];
    for (const limit of limits) {
        const judged = programsOf().map((p) => [p, judge(limit, engine, results, p)]).filter(([, j]) => j.mark);
        if (!judged.length)
            continue;
        const bound = limit.ratio ? `≤ ${limit.max}× ${limit.ratio[1]}` : `≥ ${limit.min}`;
        const shown = judged.map(([p, j]) => `${p} ${limit.ratio ? `${j.value.toFixed(3)}×` : j.value.toFixed(1)} ` +
                                             j.mark);
        lines.push(`  ${limit.what}, ${limit.ratio ? limit.ratio[0] : limit.build} ${bound}` +
                   `${figures[limit.figure].first ? " (medians)" : limit.ratio ? " (means)" : " (mean)"}: ` +
                   `${shown.join(", ")} — ${limit.why}`);
    }
    return lines.length ? [`${engine} limits (PASS, over or under):`, ...lines] : [];
}

// What each build paid on the emulated slow link, in its last round.
function linkLine(results, program, build) {
    const r = results.filter((x) => x.program === program && x.build === build && x.slowCodings).at(-1);
    if (!r)
        return null;
    const files = Object.entries(r.slowCodings).map(([name, coding]) => `${name} (${coding})`).join(", ");
    return `  ${build} on the slow link: ${r.slowPaid} bytes paid (${files})` +
           (r.slowGiven ? `; ${r.slowGiven} bytes given by DevTools off the link` : "");
}

function printEngine(engine, {acceptEncoding: offered, rounds, results}, hasBaseline) {
    const builds = ["A", "S", "B", "H", "C"].filter((b) => results.some((r) => r.build === b));
    // [label, figure, digits, unit, compared: the ratios of means or (first
    // frames) of medians, or none]
    const rows = [
        ["script per frame (DevTools)", (r) => r.scriptMs, 2, " ms", mean],
        ["main-thread tasks per frame (DevTools)", (r) => r.taskMs, 2, " ms", mean],
        ["time in the handlers per frame", (r) => r.handlerMs, 2, " ms", mean],
        ["time inside WebGL's draws per frame", (r) => r.drawMs, 2, " ms", mean],
        // Where the engine draws inside its draw calls (WebKit on llvmpipe),
        // the handlers' time holds the drawing; without it, the script's.
        ["the handlers beyond WebGL's draws", (r) => (r.handlerMs === null ? null : r.handlerMs - r.drawMs),
         2, " ms", mean],
        ["WebGL calls per frame", (r) => r.calls, 0, "", null],
        ["draws per frame", (r) => r.draws, 0, "", null],
        ["bytes uploaded per frame", (r) => r.bytes, 0, "", null],
        ...throttlings.map((t) => [`frames per second at ${t}x`, (r) => r.fps[t], 1, "", null]),
        ["first frame after navigation, warm", (r) => r.firstFrame, 0, " ms", median],
        ["first frame after navigation, cold", (r) => r.coldFrame, 0, " ms", median],
        ["first frame on a slow link (40 ms, 10 Mbit/s), cold", (r) => r.slowFrame, 0, " ms", median],
        ["the HTML's arrival, cold", (r) => r.coldHtml, 0, " ms", median],
        ["the HTML's arrival on the slow link", (r) => r.slowHtml, 0, " ms", median],
        // The first frame's wait beyond the HTML: where the data file DevTools
        // gives on the slow link is not throttled, C's is about its cold one.
        ["first frame beyond the HTML, cold", (r) => r.coldFrame - r.coldHtml, 0, " ms", median],
        ["first frame beyond the HTML, slow link", (r) => r.slowFrame - r.slowHtml, 0, " ms", median],
        ["page weight (the files' sizes)", (r) => r.weight, 0, " bytes", null],
        ["page weight on the wire (the bodies as sent)", (r) => r.wire, 0, " bytes", null],
        ["bytes paid on the slow link", (r) => r.slowPaid, 0, " bytes", null],
    ];
    // Against the same page drawn by hand (H) and the bare canvas drawn by
    // hand (C), and A against B.
    const ratios = [["A", "H"], ["A", "C"], ["H", "C"], ...builds.filter((b) => b === "S" || b === "B").map((b) => [b, "H"]),
                    ...(hasBaseline ? builds.filter((b) => b === "A" || b === "S").map((b) => [b, "B"]) : [])];
    const lines = [codingLine(engine, offered),
                   `${engine}: ${rounds} round${rounds === 1 ? "" : "s"}; first frames as median (range), ` +
                   "their ratios of medians; the figures a frame as range, their ratios of means"];
    for (const program of programsOf()) {
        lines.push(`${engine} ${program}` + builds.map((b) => ` | ${b}`).join("") +
                   ratios.map(([a, b]) => ` | ${a} / ${b}`).join(""));
        const of = (b, get) => results.filter((r) => r.program === program && r.build === b).map(get);
        for (const [label, get, digits, unit, compared] of rows) {
            if (!builds.some((b) => known(of(b, get)).length))
                continue;
            const shown = compared === median ? medianCell : cell;
            lines.push(`  ${label}` + builds.map((b) => ` | ${shown(of(b, get), digits, unit)}`).join("") +
                       ratios.map(([a, b]) => ` | ${compared ? ratioCell(of(a, get), of(b, get), compared) : ""}`)
                           .join(""));
        }
        lines.push(...builds.map((b) => linkLine(results, program, b)).filter(Boolean));
        // DevTools' giving of the data file: C's wait beyond the HTML on the
        // slow link against its cold one, where the file comes from the
        // server, and what the file would take on the link.
        const bare = results.filter((r) => r.program === program && r.build === "C" && r.slowGiven);
        if (bare.length) {
            const beyond = (get, html) => median(known(bare.map((r) => get(r) - html(r))));
            const slow = beyond((r) => r.slowFrame, (r) => r.slowHtml);
            const cold = beyond((r) => r.coldFrame, (r) => r.coldHtml);
            const onLink = bare[0].slowGiven / slowLink.downloadThroughput * 1000 + slowLink.latency;
            lines.push(`  the data file given off the link: C's first frame beyond the HTML ${slow.toFixed(0)} ms ` +
                       `on the slow link, ${cold.toFixed(0)} ms cold (the file from the server); on the link the ` +
                       `file would take about ${onLink.toFixed(0)} ms more, so it was not throttled, and DevTools' ` +
                       `giving it cost about ${(slow - cold).toFixed(0)} ms, which H's and C's slow-link first ` +
                       "frames hold and A's does not");
        }
    }
    const only = results.filter((r) => r.program === "webgl-only");
    lines.push(`${engine} WebGL alone (a clear per frame): ${cell(only.map(timeOf), 2, " ms")} of script ` +
               `(or handlers) and ${cell(only.map((r) => r.taskMs), 2, " ms")} of tasks a frame; frames per second ` +
               throttlings.map((t) => `at ${t}x ${cell(only.map((r) => r.fps[t]), 1)}`).join(", ") +
               `; first frame ${cell(only.map((r) => r.firstFrame), 0, " ms")}`);
    lines.push(...limitLines(engine, results));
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
    for (const program of programsOf()) {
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
                     drawing: ["webgl", "software"], rounds: 1, lighthouse: true};
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === "--baseline" && i + 1 < argv.length)
            options.baseline = path.resolve(argv[++i]);
        else if (argv[i] === "--engines" && i + 1 < argv.length)
            options.engines = argv[++i].split(",");
        else if (argv[i] === "--drawing" && i + 1 < argv.length)
            options.drawing = argv[++i].split(",");
        else if (argv[i] === "--rounds" && i + 1 < argv.length && /^[1-9][0-9]*$/.test(argv[i + 1]))
            options.rounds = Number(argv[++i]);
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
                                            process.env.WEB_BENCH_SOFTWARE === "1", Number(process.env.WEB_BENCH_ROUNDS));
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
                         WEB_BENCH_ROUNDS: String(options.rounds),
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

module.exports = {limits, median, mean, ratioOf, judge, inRounds, placeWithCopies, parse, printEngine};

if (require.main === module) {
    main().catch((e) => {
        console.error(`bench: ${e.message}`);
        process.exit(1);
    });
}
