// A small W3C WebDriver client, under drivers/webdriver.cjs for WebKit: starts a
// driver (WebKitWebDriver) on a free port, one session, and a window per
// page; commands go to one window at a time, each switching to its window
// first, so pages used side by side do not mix.
"use strict";
const net = require("node:net");
const os = require("node:os");
const {spawn} = require("node:child_process");

function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.once("error", reject);
        probe.listen(0, "127.0.0.1", () => {
            const {port} = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Ends a child process: SIGTERM, sent again every 0.1 s until it is gone,
// SIGKILL after 5 s.
async function endChild(child) {
    // A program that could not be started has no process to end.
    if (child.pid === undefined)
        return;
    const gone = new Promise((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null)
            resolve();
        child.once("exit", resolve);
    });
    for (let i = 0; i < 50; ++i) {
        if (child.exitCode !== null || child.signalCode !== null)
            return;
        child.kill("SIGTERM");
        if (await Promise.race([gone.then(() => true), sleep(100).then(() => false)]))
            return;
    }
    child.kill("SIGKILL");
    await gone;
}

// Starts the driver and a session with the capabilities given; resolves with
// the session. windowSize is the size given to each new window.
async function start({driver, env, capabilities, windowSize}) {
    const port = await freePort();
    const child = spawn(driver, [`--port=${port}`, "--host=local"], {env, stdio: ["ignore", "ignore", "pipe"]});
    let output = "";
    child.stderr.on("data", (d) => { output = (output + d).slice(-4000); });
    const failed = new Promise((resolve, reject) => {
        child.once("error", (e) => reject(new Error(`${driver}: ${e.message}`)));
        child.once("exit", (code, signal) =>
            reject(new Error(`${driver} ended (${signal ?? code}): ${output.trim()}`)));
    });
    failed.catch(() => {});
    // The driver ends with this process, also when a signal ends it (as
    // on_private_xvfb's SIGTERM does), as puppeteer ends its browsers.
    const endAtExit = () => child.kill("SIGKILL");
    const endOnSignal = (signal) => {
        child.kill("SIGKILL");
        process.exit(128 + os.constants.signals[signal]);
    };
    const stopWatching = () => {
        process.removeListener("exit", endAtExit);
        for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"])
            process.removeListener(signal, endOnSignal);
    };
    process.once("exit", endAtExit);
    for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"])
        process.once(signal, endOnSignal);
    const base = `http://127.0.0.1:${port}`;

    async function command(method, route, body) {
        const response = await Promise.race([fetch(base + route, {
            method, headers: {"Content-Type": "application/json; charset=utf-8"},
            body: body === undefined ? undefined : JSON.stringify(body),
        }), failed]);
        const reply = await response.json();
        if (!response.ok) {
            const e = new Error(`${method} ${route}: ${reply.value?.error}: ${reply.value?.message}`);
            e.webdriver = reply.value?.error;
            throw e;
        }
        return reply.value;
    }

    try {
        for (let i = 0; ; ++i) {
            try {
                if ((await command("GET", "/status")).ready)
                    break;
            } catch (e) {
                if (i >= 400)  // 20 s, for a loaded machine
                    throw e;
            }
            await sleep(50);
        }
        // No script timeout: WebKit's driver would arm it as a timer in the
        // page, beside the page's own (the tests' stepped clock counts them).
        const {sessionId, capabilities: granted} = await command("POST", "/session", {
            capabilities: {alwaysMatch: {...capabilities, timeouts: {script: null}}},
        });
        // The session's first window stays open, blank, for new windows to
        // be opened from.
        const home = await command("GET", `/session/${sessionId}/window`);
        return new Session(command, sessionId, home, windowSize, async () => {
            stopWatching();
            await endChild(child);
        });
    } catch (e) {
        stopWatching();
        await endChild(child);
        throw e;
    }
}

class Session {
    constructor(command, id, home, windowSize, endDriver) {
        this.command = (method, route, body) => command(method, `/session/${id}${route}`, body);
        this.home = home;
        this.windowSize = windowSize;
        this.endDriver = endDriver;
        this.current = null;
        this.queue = Promise.resolve();
    }

    // Runs fn(command) with the window given current, one such run at a time.
    inWindow(handle, fn) {
        const run = this.queue.then(async () => {
            if (handle && this.current !== handle) {
                await this.command("POST", "/window", {handle});
                this.current = handle;
            }
            return fn(this.command);
        });
        this.queue = run.catch(() => {});
        return run;
    }

    async newWindow() {
        const handle = await this.inWindow(null, async (command) => {
            const {handle} = await command("POST", "/window/new", {type: "window"});
            await command("POST", "/window", {handle});
            this.current = handle;
            await command("POST", "/window/rect", this.windowSize);
            return handle;
        });
        return new Window(this, handle);
    }

    async end() {
        try {
            await this.queue;
            await this.command("DELETE", "");
        } finally {
            await this.endDriver();
        }
    }
}

class Window {
    constructor(session, handle) {
        this.session = session;
        this.handle = handle;
    }

    run(fn) {
        return this.session.inWindow(this.handle, fn);
    }

    navigate(url) {
        return this.run((command) => command("POST", "/url", {url}));
    }

    // The script is a function body; its value (a promise's, once settled)
    // comes back as JSON.
    execute(script, args = []) {
        return this.run((command) => command("POST", "/execute/sync", {script, args}));
    }

    actions(actions) {
        return this.run(async (command) => {
            await command("POST", "/actions", {actions});
            await command("DELETE", "/actions");
        });
    }

    // A press and release of the primary button at the point given in CSS
    // pixels of the viewport (WebKitWebDriver takes no element as a
    // pointer's origin).
    click(x, y) {
        return this.actions([{
            type: "pointer", id: "mouse", parameters: {pointerType: "mouse"},
            actions: [
                {type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y)},
                {type: "pointerDown", button: 0},
                {type: "pointerUp", button: 0},
            ],
        }]);
    }

    // The window's outer size in CSS pixels.
    setRect(rect) {
        return this.run((command) => command("POST", "/window/rect", rect));
    }

    // The role and the accessible name the engine computes for the first
    // element the CSS selector finds.
    async computed(selector) {
        return this.run(async (command) => {
            const found = await command("POST", "/element", {using: "css selector", value: selector});
            const id = Object.values(found)[0];
            return {role: await command("GET", `/element/${id}/computedrole`),
                    name: await command("GET", `/element/${id}/computedlabel`)};
        });
    }

    // The window's viewport as PNG data.
    screenshot() {
        return this.run(async (command) => Buffer.from(await command("GET", "/screenshot"), "base64"));
    }

    async close() {
        await this.run(async (command) => {
            await command("DELETE", "/window");
            await command("POST", "/window", {handle: this.session.home});
            this.session.current = this.session.home;
        });
    }
}

module.exports = {start, endChild};
