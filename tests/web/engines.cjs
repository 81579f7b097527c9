// The browser engines the tests run in and what each needs and lacks:
// browser.cjs drives each with its driver family (drivers/DRIVER.cjs);
// tests/web/CMakeLists.txt registers each suite once per engine.
"use strict";

// Each engine: its driver family; the program started (found on PATH, or the
// path in the environment variable named); display, whether it is shown on a
// display (on_private_xvfb gives it a private one; headless Firefox
// offers no WebGL on Mesa here, and WebKitGTK's MiniBrowser has no headless
// mode); narrowest, the narrowest viewport its window gives, in CSS pixels;
// lacks, what its driver cannot do that a test asks for, each with the reason
// (phone: Chromium's phone emulation, touch and a mobile viewport at a device
// scale).
module.exports = {
    chromium: {
        driver: "puppeteer", program: "chromium", variable: "CHROMIUM", display: false,
        narrowest: 0, lacks: {},
    },
    firefox: {
        driver: "puppeteer", program: "firefox-esr", variable: "FIREFOX", display: true,
        narrowest: 0, lacks: {phone: "puppeteer gives Firefox a viewport's size and scale, no touch screen"},
    },
    webkit: {
        driver: "webdriver", program: "WebKitWebDriver", variable: "WEBKITWEBDRIVER", display: true,
        // MiniBrowser's toolbar.
        narrowest: 447, lacks: {phone: "WebKitWebDriver sizes a window, nothing more"},
    },
};
