// A picture of a viewer's page in headless Chromium after a number of idle
// calls, for the README (build the site with scripts/web first).
// usage: NODE_PATH=build-web/test-tools/node_modules node tests/web/screenshot.cjs PROGRAM IDLES OUT.png
"use strict";
const web = require("./browser.cjs");

async function main() {
    const [program, idles, out] = process.argv.slice(2);
    if (!web.viewers[program] || !/^[0-9]+$/.test(idles ?? "") || !out) {
        console.error("usage: node tests/web/screenshot.cjs PROGRAM IDLES OUT.png");
        process.exit(2);
    }
    const chromium = await web.startBrowser();
    try {
        const page = await web.openViewer(chromium, program);
        await web.advance(page, Number(idles));
        const main = await page.$("main");
        await main.screenshot({path: out});
        if (page.problems.length)
            throw new Error(page.problems.join("\n"));
    } finally {
        await chromium.close();
    }
    console.log(out);
}

main().catch((e) => {
    console.error(`screenshot: ${e.message}`);
    process.exit(1);
});
