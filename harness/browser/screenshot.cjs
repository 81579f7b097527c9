#!/usr/bin/env node
// A picture of a viewer's page in one browser engine after a number of idle
// calls, for the docs (build the site with scripts/web and the tools with
// scripts/web-test-tools first).
// usage: harness/browser/screenshot.cjs chromium|firefox|webkit PROGRAM IDLES OUT.png
"use strict";
const path = require("node:path");

const engines = require("./engines.cjs");
const [engine, program, idles, out] = process.argv.slice(2);
if (!Object.hasOwn(engines, engine ?? "") ||
    !Object.hasOwn(require("./facts.cjs").viewers, program ?? "") || !/^[0-9]+$/.test(idles ?? "") || !out) {
    console.error("usage: harness/browser/screenshot.cjs chromium|firefox|webkit PROGRAM IDLES OUT.png");
    process.exit(2);
}

async function main() {
    const web = require("./browser.cjs");
    const browser = await web.startBrowser();
    try {
        // Tall enough for the whole page with its key buttons in each
        // engine (WebKit's window is 1000 high with its toolbar).
        const page = await web.openViewer(browser, program, {viewport: {width: 1000, height: 1100}});
        await web.advance(page, Number(idles));
        await web.screenshot(page, "main", path.resolve(out));
        const problems = await web.problems(page);
        if (problems.length)
            throw new Error(problems.join("\n"));
    } finally {
        await browser.close();
    }
    console.log(out);
}

require("./relaunch.cjs").relaunch(__filename, engine, "screenshot");
main().catch((e) => {
    console.error(`screenshot: ${e.message}`);
    process.exit(1);
});
