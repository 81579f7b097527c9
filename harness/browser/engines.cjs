// The browser engines the tests run in and what each needs and lacks, the one
// place these are written: scripts/web-test-tools installs them, browser.cjs
// drives each with its driver family (drivers/DRIVER.cjs), and
// tests/web/CMakeLists.txt registers each suite once per engine and runs it
// on a private Xvfb of the screen size given in display (on_private_xvfb),
// as relaunch.cjs does for rates.cjs and screenshot.cjs.
"use strict";

// Room for the tests' 1000 × 1000 browser window and its frame.
const screen = "1600x1200";

// Each engine: its driver family; the Debian package that brings it
// (scripts/web-test-tools installs it); the program started (found on PATH,
// or the path in the environment variable named); display, the screen of the
// private Xvfb it is shown on, or null for a headless one (headless Firefox
// offers no WebGL on Mesa here, and WebKitGTK's MiniBrowser has no headless
// mode); narrowest, the narrowest viewport its window gives, in CSS pixels;
// lacks, what its driver cannot do that a test asks for, each with the reason
// (phone: Chromium's phone emulation, touch and a mobile viewport at a device
// scale).
module.exports = {
    chromium: {
        driver: "puppeteer", package: "chromium", program: "chromium", variable: "CHROMIUM", display: null,
        narrowest: 0, lacks: {},
    },
    firefox: {
        driver: "puppeteer", package: "firefox-esr", program: "firefox-esr", variable: "FIREFOX", display: screen,
        narrowest: 0, lacks: {phone: "puppeteer gives Firefox a viewport's size and scale, no touch screen"},
    },
    webkit: {
        driver: "webdriver", package: "webkit2gtk-driver", program: "WebKitWebDriver",
        variable: "WEBKITWEBDRIVER", display: screen,
        // MiniBrowser's toolbar.
        narrowest: 447, lacks: {phone: "WebKitWebDriver sizes a window, nothing more"},
    },
};
