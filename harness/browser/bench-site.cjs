// The site the benchmark serves: this build's site and the browser tools,
// the viewers' pages, a staged copy of the site (and a baseline's) with the
// clear-only page, and the hand-written pages placed in it with compressed
// copies.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const root = path.resolve(__dirname, "../..");
// This build's site (WEB_SITE, else scripts/web's) and the browser tools'
// packages (scripts/web-test-tools).
const thisSite = () => process.env.WEB_SITE || path.join(root, "build-web/site");
const tools = path.join(root, "build-web/test-tools/node_modules");

// What a run in a browser takes beside the tests' settings: the tools on
// NODE_PATH, and the made tables that sit beside the site given.
function browserEnv(site) {
    return {NODE_PATH: [tools, process.env.NODE_PATH].filter(Boolean).join(path.delimiter),
            VIEWERS_FACTS: process.env.VIEWERS_FACTS || path.join(path.dirname(site), "made", "viewers.json")};
}

// The facts tables, read when first needed (the pure parts need none).
const viewersOf = () => require("./facts.cjs").viewers;
const programsOf = () => Object.keys(viewersOf());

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

module.exports = {thisSite, tools, browserEnv, programsOf, stage, placeWithCopies};
