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
// the engine sends, printed), and the limits (the table in bench-limits.cjs) each with
// PASS, over or under.
// scripts/bench-web builds the site and the tools and runs this: the command,
// its parts in bench-*.cjs beside it.
// usage: harness/browser/bench.cjs [--baseline SITE] [--engines chromium,chromium-software,firefox,webkit]
//                           [--drawing webgl,software] [--rounds N] [--no-lighthouse]
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const {spawnSync} = require("node:child_process");
const {benchEngines, measureEngine} = require("./bench-measure.cjs");
const {lighthouseRuns} = require("./bench-lighthouse.cjs");
const {thisSite, tools, browserEnv, stage} = require("./bench-site.cjs");
const {printEngine, printLighthouse} = require("./bench-table.cjs");

const root = path.resolve(__dirname, "../..");
const usage = "usage: harness/browser/bench.cjs [--baseline SITE] " +
    "[--engines chromium,chromium-software,firefox,webkit] [--drawing webgl,software] [--rounds N] [--no-lighthouse]";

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
    const site = thisSite();
    for (const [what, dir] of [["site", site], ["baseline", options.baseline]]) {
        if (dir && !fs.existsSync(path.join(dir, "index.html"))) {
            console.error(`bench: no ${what} in ${dir}: build it with scripts/web`);
            process.exit(2);
        }
    }
    const hasBaseline = options.baseline !== null;
    const dir = stage(site, options.baseline);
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
            const env = {...process.env, ...browserEnv(site), WEB_ENGINE: driven, WEB_SITE: dir,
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

module.exports = {parse};

if (require.main === module) {
    main().catch((e) => {
        console.error(`bench: ${e.message}`);
        process.exit(1);
    });
}
