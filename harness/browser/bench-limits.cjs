// The limits the benchmark holds the viewer pages to (one table, each with
// its reason), the statistics over its results and the judging of a limit.
"use strict";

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


module.exports = {limits, figures, known, mean, median, ratioOf, judge};
