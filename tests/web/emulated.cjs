// Viewer pages on an emulated screen (a phone, a narrow window) or saving
// downloads into a folder: browser.cjs's openViewer with the page or its
// browser context set up before the page is loaded.
"use strict";
const web = require("./browser.cjs");

// A phone as Chromium emulates one: touch events, 390 × 844 CSS pixels,
// three device pixels to each.
const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

async function openViewerWith(chromium, program, {viewport, downloads} = {}) {
    const context = downloads
        ? await chromium.browser.createBrowserContext({
            downloadBehavior: {policy: "allow", downloadPath: downloads}})
        : chromium.browser;
    const opener = {
        url: chromium.url,
        browser: {
            async newPage() {
                const page = await context.newPage();
                if (viewport)
                    await page.setViewport(viewport);
                return page;
            },
        },
    };
    const page = await web.openViewer(opener, program);
    page.ownContext = downloads ? context : null;
    return page;
}

// Closes the page, and the context made for its downloads.
async function closeViewer(page) {
    await page.close();
    await page.ownContext?.close();
}

module.exports = {phone, openViewerWith, closeViewer};
