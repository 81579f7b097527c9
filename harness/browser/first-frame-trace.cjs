#!/usr/bin/env node
// Where a viewer page's time goes on its way to the first frame, from a
// Chromium trace: the page's main-thread tasks, the waits on the GPU process
// inside them, and its files' requests, cold, on the benchmark's slow link.
// usage: harness/browser/first-frame-trace.cjs [--fast] [--rounds N] [PAGE...] (every viewer's page
// without one)
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const {spawnSync} = require("node:child_process");
const {slowLink} = require("./bench-measure.cjs");
const {thisSite, tools, browserEnv, programsOf} = require("./bench-site.cjs");

const usage = "usage: harness/browser/first-frame-trace.cjs [--fast] [--rounds N] [PAGE...]";

// Runs in the page before its scripts: a user-timing mark at the end of the
// first animation frame, which the trace holds beside the tasks.
function firstFrameMark() {
    const before = window.requestAnimationFrame;
    window.firstFrameAt = null;
    window.requestAnimationFrame = (fn) => before((t) => {
        fn(t);
        if (window.firstFrameAt === null) {
            window.firstFrameAt = performance.now();
            performance.mark("first-frame-end");
        }
    });
}

// The calls inside a task that wait for the GPU process to answer.
const gpuWait = /^(GLES2::GetString|GLES2Implementation::\w+|GpuChannelHost::CreateViewCommandBuffer)/;
// The tasks' own steps worth naming.
const step = /^(ParseHTML|EvaluateScript|RunMicrotasks|FireAnimationFrame|UpdateLayoutTree|Layout|Paint|v8\.compile|v8\.wasm\.\w+)$/;

// The page's timeline from a trace's events: the main thread's tasks of a
// millisecond or more up to the first frame's mark, with their named steps
// and GPU waits, and its files' requests, in milliseconds from the page's
// request.
function timeline(events, page) {
    const sent = events.filter((e) => e.name === "ResourceSendRequest" && e.args?.data?.url?.endsWith(`/${page}`));
    const main = events.find((e) => e.name === "ParseHTML" && JSON.stringify(e.args ?? {}).includes(page));
    const mark = events.find((e) => e.name === "first-frame-end");
    if (!sent.length || !main || !mark)
        throw new Error(`${page}: the trace holds no request, parse or first frame of the page`);
    const t0 = sent[0].ts;
    const ms = (ts) => (ts - t0) / 1000;
    const onMain = events.filter((e) => e.pid === main.pid && e.tid === main.tid && e.ph === "X" &&
        e.ts >= t0 && e.ts <= mark.ts).sort((a, b) => a.ts - b.ts);
    const lines = [];
    const totals = {tasks: 0, gpu: 0};
    let end = 0;
    for (const e of onMain) {
        const outer = e.ts >= end;
        if (outer && e.name === "RunTask") {
            end = e.ts + e.dur;
            totals.tasks += e.dur / 1000;
            if (e.dur >= 1000)
                lines.push(`${ms(e.ts).toFixed(1)} ms: a task of ${(e.dur / 1000).toFixed(1)} ms`);
            continue;
        }
        const named = step.test(e.name) || gpuWait.test(e.name);
        if (!named || e.dur < 500)
            continue;
        if (gpuWait.test(e.name))
            totals.gpu += e.dur / 1000;
        const url = e.args?.data?.url?.split("/").pop();
        lines.push(`  ${ms(e.ts).toFixed(1)} ms: ${e.name}${url ? ` ${url}` : ""}, ${(e.dur / 1000).toFixed(1)} ms` +
                   (gpuWait.test(e.name) ? " (waits on the GPU process)" : ""));
    }
    const files = new Map();
    for (const e of events) {
        const d = e.args?.data;
        if (!/^Resource(SendRequest|Finish)$/.test(e.name) || !d)
            continue;
        if (d.url)
            files.set(d.requestId, {name: d.url.split("/").pop(), sent: ms(e.ts)});
        else if (files.has(d.requestId))
            files.get(d.requestId).done = ms(e.ts);
    }
    const ours = [...files.values()].filter((f) => f.done !== undefined && f.sent >= 0 && f.done <= ms(mark.ts));
    return {first: ms(mark.ts), lines, totals,
            files: ours.sort((a, b) => a.sent - b.sent).map((f) => `${f.name} ${f.sent.toFixed(0)}–${f.done.toFixed(0)} ms`)};
}

async function traceEngine(pages, rounds, fast) {
    const web = require("./browser.cjs");
    const browser = await web.startBrowser({gpu: true});
    try {
        for (const page of pages) {
            // A load first: the GPU process started, as for every page but a
            // browser's first.
            const warm = await web.watchedPage(browser);
            await web.goto(warm, browser.url(page), [firstFrameMark]);
            await web.waitFor(warm, () => window.firstFrameAt !== null);
            await warm.close();
            for (let round = 0; round < rounds; ++round) {
                const tab = await web.watchedPage(browser);
                const cdp = await tab.createCDPSession();
                await cdp.send("Network.enable");
                await cdp.send("Network.setCacheDisabled", {cacheDisabled: true});
                if (!fast)
                    await cdp.send("Network.emulateNetworkConditions", {offline: false, ...slowLink});
                await tab.tracing.start({categories: ["devtools.timeline", "disabled-by-default-devtools.timeline",
                                                      "blink.user_timing", "v8", "v8.execute", "gpu", "loading"]});
                await web.goto(tab, browser.url(page), [firstFrameMark]);
                await web.waitFor(tab, () => window.firstFrameAt !== null);
                const trace = JSON.parse(Buffer.from(await tab.tracing.stop()).toString());
                await cdp.detach();
                await tab.close();
                const t = timeline(trace.traceEvents ?? trace, page);
                console.log(`${page}, ${fast ? "cold on the loopback" : "cold on the slow link"}, round ${round + 1}: ` +
                            `first frame ends ${t.first.toFixed(1)} ms after the page's request; the main thread ` +
                            `busy ${t.totals.tasks.toFixed(1)} ms, of which ${t.totals.gpu.toFixed(1)} ms waiting on the GPU process`);
                console.log(`  files: ${t.files.join(", ")}`);
                for (const line of t.lines)
                    console.log(`  ${line}`);
            }
        }
    } finally {
        await browser.close();
    }
}

function parse(argv) {
    const options = {fast: false, rounds: 1, pages: []};
    for (let i = 0; i < argv.length; ++i) {
        if (argv[i] === "--fast")
            options.fast = true;
        else if (argv[i] === "--rounds" && /^[1-9][0-9]*$/.test(argv[i + 1] ?? ""))
            options.rounds = Number(argv[++i]);
        else if (/^[a-z][a-z0-9_-]*\.html$/.test(argv[i]))
            options.pages.push(argv[i]);
        else
            return null;
    }
    return options;
}

async function main() {
    const options = parse(process.argv.slice(2));
    if (!options) {
        console.error(usage);
        process.exit(2);
    }
    if (process.env.WEB_ENGINE) {
        const pages = options.pages.length ? options.pages : programsOf().map((p) => `${p}.html`);
        await traceEngine(pages, options.rounds, options.fast);
        return;
    }
    // Run again with the browser tests' settings: Chromium, this build's site.
    const site = thisSite();
    if (!fs.existsSync(path.join(site, "index.html")) || !fs.existsSync(tools)) {
        console.error("first-frame-trace: build the site and the browser tools first (scripts/web, scripts/web-test-tools)");
        process.exit(2);
    }
    const env = {...process.env, ...browserEnv(site), WEB_ENGINE: "chromium", WEB_SITE: site};
    const {status, error} = spawnSync(process.execPath, [__filename, ...process.argv.slice(2)], {env, stdio: "inherit"});
    process.exit(error ? 1 : status);
}

if (require.main === module) {
    main().catch((e) => {
        console.error(`first-frame-trace: ${e.message}`);
        process.exit(1);
    });
}

module.exports = {timeline, parse};
