// Long runs in the browser (Chromium): each page driven through the stepped
// clock for over 100 000 idle steps, through the key courses of the desktop
// soak (tests/window/soak_test.cpp), while the JS heap after forced
// collections and the module's heap in use are read; neither may grow with
// the steps over the later half of each phase. Then the same run with a leak
// planted, which both checks must find.
"use strict";
const assert = require("node:assert/strict");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

// A frame is drawn every this many idle steps (the page's own pace is one
// or two steps a frame; a frame costs some ten times a step here), on a
// small canvas, with full-size excursions as each stretch begins.
const stepsPerFrame = 10;
const soakSide = 16;
// Growth per step judged over the later half of each phase, all its
// stretches together. On a busy machine a healthy run's JS heap grew by 0.09
// to 0.14 bytes a step (0.56 in its worst stretch) and its module heap not
// at all; the planted leak of 256 bytes a frame in each heap (25.6 a step)
// showed as 20.6 (JS, 19.6 in its least stretch) and 26.4 (module). The
// bound lies between, four times below the leak.
const growthBoundBytesPerStep = 5;

// Each viewer's soak plan, the desktop soak's phases in idle steps
// (NAME/settings.json, soak: keys typed as each phase begins, each a key and
// how many times): none for a viewer that states none, which says so below.
const plans = Object.fromEntries(Object.entries(web.viewers).map(([program, v]) => {
    const plan = v.settings.soak;
    return [program, plan && {...plan, phases: plan.phases.map((p) => (
        {...p, keys: p.keys.map(([key, times]) => key.repeat(times)).join("")}))}];
}));

// Run before the page's scripts: each gl.clear (once a frame) keeps 256
// bytes of JS strings and 256 bytes of the module's heap, never freed.
function plantedLeak() {
    const kept = window.plantedLeakKept = [];
    const clear = WebGLRenderingContext.prototype.clear;
    WebGLRenderingContext.prototype.clear = function (mask) {
        kept.push("x".repeat(240) + kept.length);
        if (window.Module?._malloc) {
            window.Module._malloc(256);
            window.plantedLeakMallocs = (window.plantedLeakMallocs ?? 0) + 1;
        }
        return clear.call(this, mask);
    };
}

let browser;
before(async () => { browser = await web.startBrowser(); });
after(async () => { await browser?.close(); });

async function openSoakPage(program, preload = []) {
    const page = await web.watchedPage(browser);
    await web.goto(page, browser.url(`${program}.html`), [web.steppedClock, ...preload]);
    await page.evaluate(() => window.steppedClock.whenStarted);
    return page;
}

// Runs steps idle calls in the page, a frame every stepsPerFrame.
const run = (page, steps) => page.evaluate((n, every) => {
    for (let i = 0; i < n; i += every) {
        window.steppedClock.idle(Math.min(every, n - i));
        window.steppedClock.frame();
    }
}, steps, stepsPerFrame);

// Both heaps, the JS one after forced collections (twice, for what the
// first leaves to finalise).
async function memory(page, cdp) {
    await cdp.send("HeapProfiler.collectGarbage");
    await cdp.send("HeapProfiler.collectGarbage");
    const {usedSize} = await cdp.send("Runtime.getHeapUsage");
    return {js: usedSize, module: await page.evaluate(() => window.Module._viewer_heap_in_use())};
}

// The plan on a started page: warm-up with full-size excursions, then each
// phase's keys (through the key buttons, as a phone types them), an
// excursion, and readings at the phase's middle and at its last two
// quarters. Returns the stretches read, the steps run and the time taken.
async function soak(page, program, plan) {
    const {width, height} = web.viewers[program];
    const cdp = await page.createCDPSession();
    const resize = (w, h) => page.evaluate((a, b) => window.Module.setCanvasSize(a, b), w, h);
    const excursion = async () => {
        await resize(width, height);
        await run(page, 20 * stepsPerFrame);
        await resize(soakSide, soakSide);
    };
    const start = Date.now();
    let steps = 0;
    for (let i = 0; i < plan.excursions; ++i) {
        await excursion();
        await run(page, plan.warmUp / plan.excursions);
    }
    const stretches = [];
    for (const phase of plan.phases) {
        await page.evaluate((keys) => {
            for (const key of keys)
                document.querySelector(`button[data-key="${key}"]`).click();
        }, phase.keys);
        await excursion();
        await run(page, phase.steps / 2);
        let from = await memory(page, cdp);
        for (const part of ["third quarter", "last quarter"]) {
            await run(page, phase.steps / 4);
            const to = await memory(page, cdp);
            stretches.push({what: `${phase.what}, ${part}`, steps: phase.steps / 4, from, to});
            from = to;
        }
        steps += phase.steps + 20 * stepsPerFrame;
    }
    await cdp.detach();
    return {stretches, steps, seconds: (Date.now() - start) / 1000};
}

// Growth per step of one heap over all the stretches together, and each
// stretch's, for the log and for failures.
function judge(stretches, heap) {
    let grown = 0;
    let steps = 0;
    const lines = stretches.map((s) => {
        grown += s.to[heap] - s.from[heap];
        steps += s.steps;
        return `  ${s.what}: ${s.from[heap]} -> ${s.to[heap]} bytes, ` +
               `${((s.to[heap] - s.from[heap]) / s.steps).toFixed(2)} a step`;
    });
    const rate = grown / steps;
    return {rate, grows: rate > growthBoundBytesPerStep,
            text: `${lines.join("\n")}\n  all together ${rate.toFixed(2)} bytes a step, ` +
                  `bound ${growthBoundBytesPerStep} (tests/web/soak.test.cjs)`};
}

describe("over 100 000 idle steps in Chromium", () => {
    for (const program of Object.keys(plans)) {
        test(`${program}'s JS heap and module heap do not grow with the steps`, async (t) => {
            if (web.engine !== "chromium") {
                t.skip("the heaps are read over Chromium's DevTools protocol");
                return;
            }
            if (!plans[program]) {
                t.skip(`no soak plan in ${web.viewers[program].settingsFile} (soak)`);
                return;
            }
            const page = await openSoakPage(program);
            const result = await soak(page, program, plans[program]);
            const js = judge(result.stretches, "js");
            const heap = judge(result.stretches, "module");
            console.log(`# ${program}: ${result.steps} steps after warm-up in ${result.seconds.toFixed(0)} s\n` +
                        `# JS heap:\n${js.text}\n# module heap:\n${heap.text}`.replaceAll("\n  ", "\n#   "));
            assert.ok(result.steps >= 100000, `${result.steps} steps`);
            assert.ok(!js.grows, `${program}'s JS heap grows with the steps:\n${js.text}`);
            assert.ok(!heap.grows, `${program}'s module heap grows with the steps:\n${heap.text}`);
            // Still drawing, and drawing the scene, after the run.
            await page.evaluate((w, h) => window.Module.setCanvasSize(w, h),
                                web.viewers[program].width, web.viewers[program].height);
            const picture = await web.advance(page, 1);
            const background = web.viewers[program].background;
            let other = 0;
            for (let i = 0; i < picture.rgb.length; i += 3) {
                if (picture.rgb[i] !== background[0] || picture.rgb[i + 1] !== background[1] ||
                    picture.rgb[i + 2] !== background[2])
                    ++other;
            }
            assert.ok(other > 0 || plans[program].afterTheRunMayShowOnlyItsBackground,
                      `${program} draws nothing after the run (${web.viewers[program].settingsFile}: ` +
                      "soak.afterTheRunMayShowOnlyItsBackground is not set)");
            assert.equal(await page.evaluate(() => window.viewerFailure ?? null), null);
            assert.deepEqual(await web.problems(page), []);
            await page.close();
        });
    }

    // The check itself: the page whose plan carries it (soak.checksTheJudgement,
    // the faster page's), through that plan with a leak planted in both
    // heaps, which both judgements must find.
    test("a planted leak of 256 bytes a frame in each heap fails both checks", async (t) => {
        if (web.engine !== "chromium") {
            t.skip("the heaps are read over Chromium's DevTools protocol");
            return;
        }
        const program = Object.keys(plans).find((p) => plans[p]?.checksTheJudgement);
        if (!program) {
            t.skip("no viewer's soak plan has checksTheJudgement set (NAME/settings.json)");
            return;
        }
        const page = await openSoakPage(program, [plantedLeak]);
        const result = await soak(page, program, plans[program]);
        const mallocs = await page.evaluate(() => window.plantedLeakMallocs ?? 0);
        assert.ok(mallocs > 0, "the leak was not planted in the module's heap: the module exports no " +
                  "malloc (-sEXPORTED_FUNCTIONS in web/CMakeLists.txt)");
        const js = judge(result.stretches, "js");
        const heap = judge(result.stretches, "module");
        console.log(`# ${program} with a planted leak, ${result.seconds.toFixed(0)} s\n` +
                    `# JS heap:\n${js.text}\n# module heap:\n${heap.text}`.replaceAll("\n  ", "\n#   "));
        assert.ok(js.grows, `a leak of 256 bytes a frame passed the JS heap check:\n${js.text}`);
        assert.ok(heap.grows, `a leak of 256 bytes a frame passed the module heap check:\n${heap.text}`);
        await page.close();
    });
});
