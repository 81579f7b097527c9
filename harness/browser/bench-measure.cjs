// One engine's measurement, in a process of its own (bench.cjs run again
// with WEB_BENCH_ENGINE set): each page's times, frames, counts and weight.
"use strict";
const {frameMeter, frameCounter, glCounter} = require("./bench-meters.cjs");
const {programsOf, placeWithCopies} = require("./bench-site.cjs");

// The benchmark's engines: the tests' three, and Chromium as they launch it.
const benchEngines = {
    "chromium": {engine: "chromium", gpu: true},
    "chromium-software": {engine: "chromium", gpu: false},
    "firefox": {engine: "firefox"},
    "webkit": {engine: "webkit"},
};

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

// The order of the builds over the rounds: the order given, N times.
const inRounds = (order, rounds) => Array.from({length: rounds}, () => order).flat();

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

module.exports = {benchEngines, throttlings, slowLink, inRounds, measureEngine};
