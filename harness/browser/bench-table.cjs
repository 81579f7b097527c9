// The benchmark's printed tables: per engine, each page's figures by build
// with their ratios and the limits judged; Lighthouse's figures.
"use strict";
const {limits, figures, known, mean, median, ratioOf, judge} = require("./bench-limits.cjs");
const {throttlings, slowLink} = require("./bench-measure.cjs");
const {programsOf} = require("./bench-site.cjs");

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

module.exports = {cell, medianCell, codingLine, limitLines, linkLine, printEngine, printLighthouse};
