// The browser engines the tests run in, and which of them are shown on a
// display (on_private_xvfb gives them a private one): headless Firefox
// offers no WebGL on Mesa here, and WebKitGTK's MiniBrowser has no headless
// mode. tests/web/CMakeLists.txt registers each suite once per engine.
"use strict";
module.exports = {
    chromium: {display: false},
    firefox: {display: true},
    webkit: {display: true},
};
