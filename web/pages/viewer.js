// Starts one viewer's module on the page's canvas and wires the page to it:
// the key table's buttons, the size fields, the picture's download; or says
// in the page why it cannot run.
"use strict";

// The module's download and compile begin from the page's head, before
// the page is laid out, and run on while it is; startViewer takes them
// over, and tells a failure met before it ran.
let begun = null;
function beginViewer(program) {
    if (location.protocol === "file:")
        return;
    begun = {program, failure: null, tell: null};
    const stopped = (what) => {
        if (begun.tell)
            begun.tell(what);
        else
            begun.failure ??= what;
    };
    begun.module = startModule(program, stopped);
}

function startViewer(program) {
    let canvas = document.getElementById("canvas");
    const message = document.getElementById("message");
    const reload = document.getElementById("reload");
    const keyButtons = document.querySelectorAll("button[data-key]");
    const orbit = document.getElementById("orbit");
    const orbitText = document.getElementById("orbit-text");

    // The first failure is the cause; what follows from it is not told. A
    // failed page shows its message in place of the canvas, the size
    // controls and the orbit's text, and disables the key buttons, which
    // would steer nothing; it offers the reload where one can help (a file
    // that did not download or start, a lost context), not where it cannot
    // (no WebGL, a page opened from disk). tests/web/failures.test.cjs and
    // pages.test.cjs hold each case to this.
    // Read before every frame, where a lookup on window would cost more.
    let failed = false;
    function fail(text, {reloadable = true} = {}) {
        if (failed)
            return;
        failed = true;
        window.viewerFailure = text;
        document.getElementById("message-text").textContent = text;
        reload.hidden = !reloadable;
        message.hidden = false;
        canvas.hidden = true;
        document.getElementById("size").hidden = true;
        orbit.hidden = true;
        document.getElementById("motion").hidden = true;
        for (const b of keyButtons)
            b.disabled = true;
        // How to use the keys, which no longer apply.
        document.getElementById("keys-how").hidden = true;
    }
    const stopped = (what) => fail(program + " stopped: " + what + ". Reload the page to start it again.");
    reload.addEventListener("click", () => location.reload());

    if (location.protocol === "file:") {
        fail(program + " cannot start from a file opened on disk: the browser lets no page load " +
             "its module (" + program + ".wasm) from a file:// address. Serve the site over HTTP: " +
             "run scripts/web --serve in the source tree (or any static web server in the site's " +
             "folder) and open http://127.0.0.1:8080/" + program + ".html.", {reloadable: false});
        return;
    }
    // Start-up: the module's script is asked for first, so that it comes
    // while the canvas's context is made (it runs only once this function
    // has returned and window.Module is set). It is a script element, not a
    // preload from the page's head: Firefox never tells the element that a
    // preloaded download broke off, and the page could not say so. The
    // context is made here with what GLUT asks for the programs' display
    // mode (RGB, double-buffered, depth; GLUT's request is held to it
    // below), so that no probe context is made. Without WebGL the module
    // draws each frame itself (software.js says why beside the canvas, once
    // the first frame is drawn).
    const script = document.createElement("script");
    script.src = program + ".js";
    script.onerror = () => fail(program + " could not start: its script " + program + ".js could not " +
                                "be downloaded. Check that the site was copied whole and reload the page.");
    document.body.appendChild(script);
    const contextAttributes = {alpha: false, depth: true, stencil: false, antialias: false};
    let offered = webglOffered(canvas, contextAttributes);
    const drawnBy = (how) => { window.viewerDrawing = how; };
    const ownContext = canvas.getContext.bind(canvas);
    canvas.getContext = (type, asked = {}) => {
        const unlike = type !== "webgl" ? [] :
            Object.keys(contextAttributes).filter((k) => k in asked && asked[k] !== contextAttributes[k]);
        if (unlike.length)
            stopped("GLUT asked for a WebGL context unlike the page's (" + unlike.join(", ") + ")");
        return ownContext(type, asked);
    };
    const early = begun?.program === program ? begun : null;
    const download = early ? early.module : startModule(program, stopped);
    if (early) {
        early.tell = stopped;
        if (early.failure !== null)
            stopped(early.failure);
    }

    // The canvas takes the focus on load, not sooner: focusing lays the
    // page out, which would hold up the module's script here.
    const focus = () => canvas.focus({preventScroll: true});
    function wireCanvas() {
        canvas.addEventListener("click", focus);
        canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    }
    wireCanvas();
    window.addEventListener("load", focus);

    // GLUT hears keys on the whole window and cancels Tab, Enter, Space and
    // the letters wherever the focus is. This listener comes before GLUT's
    // (added when the module's main runs) and lets a key through to GLUT
    // only when it is typed on the canvas, and never Tab: so Tab and
    // Shift+Tab move through the page, Enter and Space press the button that
    // has the focus, a field keeps what is typed into it, and a letter
    // typed anywhere but on the canvas steers nothing.
    for (const type of ["keydown", "keyup"]) {
        window.addEventListener(type, (e) => {
            if (!keyForProgram(e, canvas))
                e.stopImmediatePropagation();
        }, true);
    }
    // A pointer's press of a button hands the keys back to the canvas; a
    // press by Enter or Space (a click of detail 0) leaves the focus on the
    // button, where the keyboard's user is.
    const afterPress = (e) => {
        if (e.detail !== 0)
            focus();
    };

    // A key's button sends what typing the key sends: a key down and up on
    // the canvas, with the legacy key code GLUT reads (a letter's upper-case
    // code, Shift for upper case).
    function sendKey(key) {
        const code = key.toUpperCase().charCodeAt(0);
        const shiftKey = key !== key.toLowerCase();
        for (const type of ["keydown", "keyup"]) {
            const e = new KeyboardEvent(type, {key, code: "Key" + key.toUpperCase(), shiftKey,
                                               bubbles: true, cancelable: true});
            Object.defineProperty(e, "keyCode", {value: code});
            Object.defineProperty(e, "which", {value: code});
            canvas.dispatchEvent(e);
        }
    }
    for (const b of keyButtons)
        b.addEventListener("click", (e) => {
            afterPress(e);
            sendKey(b.dataset.key);
        });

    // The orbit as the program's camera has it, told in the status line
    // beneath the canvas (a polite live region; the canvas's name tells the
    // scene alone): set once main has run and again after a key that
    // changes it, never per frame.
    const axes = ["x", "y", "z"];
    // Seven significant digits: a float step's own precision, so that the
    // speeds the keys make (doublings, halvings, half degrees added) stay
    // apart, while a float's rounding (half a degree held in a float is
    // 0.4999999956°) does not show.
    const figure = (v) => {
        const a = Math.abs(v);
        if (a === 0 || (a >= 0.001 && a < 1e6))
            return String(Number(v.toPrecision(7)));
        return Number(v.toPrecision(7)).toExponential().replace(/e\+?(-?\d+)$/, " × 10^$1");
    };
    function orbitWords() {
        const m = window.Module;
        const step = m._viewer_orbit_step() * 180 / Math.PI;
        const axis = axes[m._viewer_orbit_axis()] ?? "unknown";
        // A step is one of GLUT's idle calls, made at the loop's cadence.
        const speed = step === 0 ? "stopped" :
            `${figure(Math.abs(step))}° per step${step < 0 ? " backwards" : ""} (a step every ${m.glutLoop.cadence} ms)`;
        return `Orbit about the ${axis} axis, ${speed}, radius ${figure(m._viewer_orbit_radius())}.` +
            (motion.paused ? " " + motion.why : "");
    }
    function tellOrbit() {
        if (!window.viewerReady || window.viewerFailure !== undefined)
            return;
        const text = orbitWords();
        if (orbitText.textContent !== text)
            orbitText.textContent = text;
    }
    // After GLUT's own listeners (on the window, capturing) have applied the key.
    window.addEventListener("keydown", tellOrbit);
    window.addEventListener("keyup", tellOrbit);

    // The orbit's motion, which a person may stop: the Pause button (pressed
    // while paused) holds GLUT's loop, which then makes no idle calls, so the
    // camera stands still; keys still change the orbit's axis, speed and
    // radius and the live text, and the picture shows them once it goes on
    // (the programs draw what an idle call moved). A person whose system asks
    // for reduced motion finds the page paused, and the button starts it.
    const motionButton = document.getElementById("motion");
    const reduced = window.matchMedia?.("(prefers-reduced-motion: reduce)");
    const motion = {paused: false, why: ""};
    function pause(paused, why) {
        motion.paused = paused;
        motion.why = why;
        motionButton.setAttribute("aria-pressed", String(paused));
        window.Module?.glutLoop?.pause(paused);
        tellOrbit();
    }
    const pausedWords = "Paused: the picture stands still, and keys change the orbit it goes on with; " +
        "press Pause again to go on.";
    const reducedWords = "Paused, as this device asks for reduced motion: press Pause to start the orbit.";
    motion.paused = !!reduced?.matches;
    motion.why = motion.paused ? reducedWords : "";
    motionButton.setAttribute("aria-pressed", String(motion.paused));
    motionButton.addEventListener("click", (e) => {
        pause(!motion.paused, motion.paused ? "" : pausedWords);
        afterPress(e);
    });
    // Asked for while the page runs, the orbit stops; the setting withdrawn,
    // it stays as the person left it.
    reduced?.addEventListener?.("change", (e) => {
        if (e.matches && !motion.paused)
            pause(true, reducedWords);
    });

    // The picture is saved from the frame just drawn: the drawing buffer is
    // not kept once the browser has shown it.
    const save = document.getElementById("save");
    let saveWanted = false;
    let savedUrl = null;
    save.addEventListener("click", (e) => {
        saveWanted = true;
        // Paused, no frame comes by itself: one is asked for, of the camera
        // as it stands.
        if (motion.paused && window.viewerReady)
            window.Module._web_glut_post_redisplay();
        afterPress(e);
    });
    function saveFrame() {
        saveWanted = false;
        canvas.toBlob((blob) => {
            if (!blob)
                return;
            if (savedUrl)
                URL.revokeObjectURL(savedUrl);
            savedUrl = URL.createObjectURL(blob);
            const a = document.createElement("a");
            a.href = savedUrl;
            a.download = save.dataset.file;
            a.click();
        }, "image/png");
    }

    // A lost WebGL context: the module draws in software from the next
    // frame, on a fresh canvas in the lost one's place (a canvas keeps the
    // kind of context it first gave), with the same listeners.
    canvas.addEventListener("webglcontextlost", (e) => {
        e.preventDefault();
        if (failed || !window.Module?._web_draw_in_software)
            return;
        const fresh = canvas.cloneNode(false);
        canvas.replaceWith(fresh);
        canvas = fresh;
        wireCanvas();
        window.Module.canvas = fresh;
        offered = {webgl: false, cause: "lost"};
        window.Module._web_draw_in_software();
        if (document.activeElement === document.body)
            focus();
    });

    window.addEventListener("error", (e) => stopped(String(e.error ?? e.message)));
    window.addEventListener("unhandledrejection", (e) => stopped(String(e.reason?.message ?? e.reason)));

    function instantiateWasm(imports, receiveInstance) {
        download.instantiate(imports).then((result) => {
            if (!result)
                return;
            try {
                receiveInstance(result.instance, result.module);
            } catch (e) {
                stopped("its start failed (" + e + ")");
            }
        });
        return {};
    }

    window.Module = {
        canvas: canvas,
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        instantiateWasm,
        onAbort: (what) => stopped(String(what)),
        onRuntimeInitialized: () => {
            window.viewerReady = true;
            // Before main: a page that starts paused makes no idle call.
            window.Module.glutLoop.pause(motion.paused);
        },
        // The module's first frame drawn in software.
        drawsInSoftware: () => {
            drawnBy("software");
            const words = document.getElementById("software");
            words.textContent = softwareWords(program, offered.webgl ? {cause: "off"} : offered);
            words.hidden = false;
        },
        // After main, which set the camera up.
        postRun: () => {
            if (!window.viewerDrawing)
                drawnBy(window.Module.ctx ? "webgl" : "software");
            tellOrbit();
        },
        // A failed page draws no more frames.
        preMainLoop: () => !failed,
        postMainLoop: () => {
            if (saveWanted)
                saveFrame();
        },
    };

    // GLUT's reshape handler hears of the new size through the module.
    // Enter in a field submits the form through a click of its Resize
    // button, as a pointer's press does: that click tells which it was.
    let resizePress = null;
    document.querySelector("#size button[type=submit]").addEventListener("click", (e) => { resizePress = e; });
    // A size the canvas cannot take (empty, not a whole number, out of the
    // fields' range) is refused with a word beside the fields, and the
    // field marked; the range is the fields' own min and max.
    const sizeProblem = document.getElementById("size-problem");
    function sizeOf(field, name) {
        const text = field.value.trim();
        const min = Number(field.min);
        const max = Number(field.max);
        const n = Number(text);
        const problem = text === "" && field.validity.badInput ? `The ${name} is not a number.` :
            text === "" ? `The ${name} is empty.` :
            !Number.isInteger(n) ? `The ${name}, ${text}, is not a whole number of pixels.` :
            n < min || n > max ? `The ${name}, ${n} pixel${n === 1 ? "" : "s"}, is not between ${min} and ${max}.` : "";
        field.setAttribute("aria-invalid", String(problem !== ""));
        return {n, problem};
    }
    function sizeRefused(problems) {
        const text = problems.filter((p) => p !== "").join(" ");
        if (sizeProblem.textContent !== text)
            sizeProblem.textContent = text;
        return text !== "";
    }
    document.getElementById("size").addEventListener("submit", (e) => {
        e.preventDefault();
        const w = sizeOf(document.getElementById("width"), "width");
        const h = sizeOf(document.getElementById("height"), "height");
        if (!sizeRefused([w.problem, h.problem]) && window.viewerReady)
            window.Module.setCanvasSize(w.n, h.n);
        afterPress(resizePress ?? {detail: 1});
        resizePress = null;
    });
    document.getElementById("reset").addEventListener("click", (e) => {
        const b = e.currentTarget;
        document.getElementById("width").value = b.dataset.width;
        document.getElementById("height").value = b.dataset.height;
        for (const id of ["width", "height"])
            document.getElementById(id).setAttribute("aria-invalid", "false");
        sizeRefused([]);
        if (window.viewerReady)
            window.Module.setCanvasSize(Number(b.dataset.width), Number(b.dataset.height));
        afterPress(e);
    });
}

// Whether a key event is the program's: typed on the canvas (the element
// with the focus is the event's target), and not Tab, which moves the focus.
function keyForProgram(e, canvas) {
    return e.target === canvas && e.key !== "Tab";
}

// The module is fetched and compiled here rather than by Emscripten's
// loader, so that each way it can fail is told apart, and before its
// script has come. It is compiled while it downloads where the browser
// can (a server that names it application/wasm), else once it has come
// whole; null once a failure is told (stopped(what)).
function startModule(program, stopped) {
    const file = program + ".wasm";
    const notDownloaded = (e) => {
        stopped("its module " + file + " could not be downloaded (" + e.message + ")");
        return null;
    };
    const notStarted = (e) => {
        stopped("its module " + file + " could not be started (" + e + ")");
        return null;
    };
    // What WebAssembly itself rejects is a module that cannot start;
    // anything else met while streaming is the download breaking off.
    const wasmError = (e) => e instanceof WebAssembly.CompileError ||
        e instanceof WebAssembly.LinkError || e instanceof WebAssembly.RuntimeError;
    const streams = (response) => typeof WebAssembly.compileStreaming === "function" &&
        (response.headers.get("Content-Type") || "").split(";")[0].trim() === "application/wasm";
    const compiled = fetch(file).then((response) => {
        if (!response.ok)
            throw new Error("HTTP " + response.status + " " + response.statusText);
        return response;
    }).catch(notDownloaded).then((response) => {
        if (!response)
            return null;
        if (streams(response))
            return WebAssembly.compileStreaming(response)
                .catch((e) => wasmError(e) ? notStarted(e) : notDownloaded(e));
        return response.arrayBuffer().catch(notDownloaded).then(
            (bytes) => bytes && WebAssembly.compile(bytes).catch(notStarted));
    });
    return {
        instantiate: (imports) => compiled.then((m) => m && WebAssembly.instantiate(m, imports)
            .then((instance) => ({instance, module: m})).catch(notStarted)),
    };
}
