// For the commands beside the tests (rates.cjs, screenshot.cjs): runs the
// calling script again with the browser tests' tools on NODE_PATH, WEB_ENGINE
// set and, for the engines shown on a display, on a private Xvfb (the
// window harness's on_private_xvfb, from build/ or ON_PRIVATE_XVFB), and
// exits with its status. Returns in the script run again, so that it goes on
// to its work.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const {spawnSync} = require("node:child_process");

function relaunch(script, engine, what) {
    if (process.env.WEB_RELAUNCHED === script)
        return;
    const root = path.resolve(__dirname, "../..");
    const env = {
        ...process.env, WEB_RELAUNCHED: script, WEB_ENGINE: engine,
        NODE_PATH: process.env.NODE_PATH || path.join(root, "build-web/test-tools/node_modules"),
    };
    const command = [process.execPath, script, ...process.argv.slice(2)];
    if (require("./engines.cjs")[engine].display) {
        const onXvfb = process.env.ON_PRIVATE_XVFB || path.join(root, "build/harness/on_private_xvfb");
        if (!fs.existsSync(onXvfb)) {
            console.error(`${what}: no ${onXvfb}: build it first (cmake --build --preset default)`);
            process.exit(2);
        }
        // The screen engines.cjs gives the engine, as the tests have.
        command.unshift(onXvfb, require("./engines.cjs")[engine].display);
    }
    const {status, error} = spawnSync(command[0], command.slice(1), {env, stdio: "inherit"});
    if (error)
        console.error(`${what}: ${error.message}`);
    process.exit(status ?? 1);
}

module.exports = {relaunch};
