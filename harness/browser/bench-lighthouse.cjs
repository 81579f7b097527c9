// Lighthouse's mobile figures for each viewer page, in Debian's Chromium,
// against the staged site.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {programsOf} = require("./bench-site.cjs");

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

module.exports = {lighthouseRuns};
