// Starts one viewer's module on the page's canvas and wires the page to it:
// the key table's buttons, the size fields, the picture's download; or says
// in the page why it cannot run.
"use strict";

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
    // Start-up: the page's head began the module's downloads (its code,
    // compiled as it comes, and its script) and keeps what failed until
    // this takes them over (viewerStart). The context is made here with
    // what GLUT asks for the programs' display mode (RGB, double-buffered,
    // depth; GLUT's request is held to it below), so that no probe context
    // is made. Without WebGL the module draws each frame itself
    // (software.js says why beside the canvas, once the first frame is
    // drawn).
    const start = window.viewerStart;
    if (start?.program !== program)
        throw new Error("the page's head began no download of " + program + "'s module");
    const file = program + ".wasm";
    const broke = {
        download: (e) => stopped("its module " + file + " could not be downloaded (" + e.message + ")"),
        start: (e) => stopped("its module " + file + " could not be started (" + e + ")"),
        script: () => fail(program + " could not start: its script " + program + ".js could not be " +
                           "downloaded. Check that the site was copied whole and reload the page."),
    };
    start.tell = (kind, error) => broke[kind](error);
    const contextAttributes = {alpha: false, depth: true, stencil: false, antialias: false};
    let offered = webglOffered(canvas, contextAttributes);
    // The module's GL layer begins its program on the context now (or as
    // its script runs, if that comes later): its shaders are compiled and
    // linked while the module downloads and starts, not in the first frame.
    if (offered.webgl) {
        window.Module.webglContext = offered.context;
        window.Module.webglStart?.(offered.context);
    }
    const drawnBy = (how) => { window.viewerDrawing = how; };
    const ownContext = canvas.getContext.bind(canvas);
    canvas.getContext = (type, asked = {}) => {
        const unlike = type !== "webgl" ? [] :
            Object.keys(contextAttributes).filter((k) => k in asked && asked[k] !== contextAttributes[k]);
        if (unlike.length)
            stopped("GLUT asked for a WebGL context unlike the page's (" + unlike.join(", ") + ")");
        return ownContext(type, asked);
    };

    // The canvas takes the focus now (its keys are kept until the program
    // listens), where a person has not put it elsewhere meanwhile.
    const focus = () => canvas.focus({preventScroll: true});
    function wireCanvas() {
        canvas.addEventListener("click", focus);
        canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    }
    wireCanvas();
    if (document.activeElement === document.body)
        focus();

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

    // A key event sent to the canvas as typing it sends it, with the legacy
    // key code GLUT reads.
    function sendKeyEvent({type, key, code, keyCode, shiftKey}) {
        const e = new KeyboardEvent(type, {key, code, shiftKey, bubbles: true, cancelable: true});
        Object.defineProperty(e, "keyCode", {value: keyCode});
        Object.defineProperty(e, "which", {value: keyCode});
        canvas.dispatchEvent(e);
    }
    // A key's button sends what typing the key sends: a key down and up, a
    // letter's code its upper case's, Shift for upper case. Before the
    // program listens, the page's head keeps them, as it keeps typed keys.
    function sendKey(key) {
        const keyCode = key.toUpperCase().charCodeAt(0);
        const shiftKey = key !== key.toLowerCase();
        for (const type of ["keydown", "keyup"])
            sendKeyEvent({type, key, code: "Key" + key.toUpperCase(), keyCode, shiftKey});
    }
    for (const b of keyButtons)
        b.addEventListener("click", (e) => {
            afterPress(e);
            sendKey(b.dataset.key);
        });
    start.wired = true;
    // The keys kept while the program started, sent in order once its main
    // has run (GLUT listens from then on).
    function listen() {
        start.listening = true;
        for (const k of start.keys.splice(0))
            sendKeyEvent(k);
    }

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

    // A lost WebGL context, at any moment of the start or after: the module
    // draws in software from the next frame, on a fresh canvas in the lost
    // one's place (a canvas keeps the kind of context it first gave), which
    // gives no WebGL of its own. The lost canvas is kept, and when the
    // browser restores its context (which it does only for a page that
    // asked, by preventDefault) it goes back in place and the module draws
    // with WebGL again. Before the module has started, the canvas it is
    // given is the one it starts on. The backend tells of a loss it meets
    // (Module.webglLost) before the browser's event comes.
    const webglCanvas = canvas;
    let lostCanvas = null;
    const softwareWordsShown = document.getElementById("software");
    function putInPlace(to) {
        const hadFocus = document.activeElement === canvas;
        to.width = canvas.width;
        to.height = canvas.height;
        canvas.replaceWith(to);
        canvas = to;
        window.Module.canvas = to;
        if (hadFocus || document.activeElement === document.body)
            focus();
    }
    // Paused, no frame comes by itself: one is asked for, drawn by the
    // backend that draws now.
    function drawAgain() {
        if (motion.paused && window.viewerReady)
            window.Module._web_glut_post_redisplay();
    }
    function contextLost() {
        if (failed || lostCanvas)
            return;
        lostCanvas = canvas;
        const fresh = canvas.cloneNode(false);
        const freshContext = fresh.getContext.bind(fresh);
        fresh.getContext = (type, ...rest) => /webgl/i.test(type) ? null : freshContext(type, ...rest);
        putInPlace(fresh);
        wireCanvas();
        offered = {webgl: false, cause: "lost"};
        if (window.viewerReady)
            window.Module._web_draw_in_software();
        drawAgain();
    }
    function contextRestored() {
        if (failed || !lostCanvas)
            return;
        putInPlace(lostCanvas);
        lostCanvas = null;
        offered = {webgl: true};
        if (window.viewerReady && !window.Module._web_draw_with_webgl()) {
            contextLost();
            return;
        }
        if (window.viewerReady)
            drawnBy("webgl");
        drawAgain();
        // Said where the page had said it draws in software.
        if (!softwareWordsShown.hidden)
            softwareWordsShown.textContent = webglBackWords(program);
    }
    webglCanvas.addEventListener("webglcontextlost", (e) => {
        e.preventDefault();
        contextLost();
    });
    webglCanvas.addEventListener("webglcontextrestored", contextRestored);

    window.addEventListener("error", (e) => stopped(String(e.error ?? e.message)));
    window.addEventListener("unhandledrejection", (e) => stopped(String(e.reason?.message ?? e.reason)));

    // The canvas's place shows the placeholder until the first frame is
    // drawn (in the same task, so the browser shows both changes at once).
    const screen = document.getElementById("screen");
    const starting = document.getElementById("starting");
    let waiting = true;
    function drawn() {
        waiting = false;
        starting.hidden = true;
        screen.classList.remove("waiting");
    }

    // The head's Module, which the module's script may already have taken
    // as its own: filled in, not replaced.
    Object.assign(window.Module, {
        canvas: canvas,
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        onAbort: (what) => stopped(String(what)),
        onRuntimeInitialized: () => {
            window.viewerReady = true;
            // Before main: a page that starts paused makes no idle call.
            window.Module.glutLoop.pause(motion.paused);
        },
        webglLost: contextLost,
        // The module's first frame drawn in software (after each change to it).
        drawsInSoftware: () => {
            drawnBy("software");
            softwareWordsShown.textContent = softwareWords(program, offered.webgl ? {cause: "off"} : offered);
            softwareWordsShown.hidden = false;
        },
        // After main, which set the camera up and wired GLUT's keys.
        postRun: () => {
            if (!window.viewerDrawing)
                drawnBy(window.Module.ctx ? "webgl" : "software");
            listen();
            tellOrbit();
        },
        // A failed page draws no more frames.
        preMainLoop: () => !failed,
        postMainLoop: () => {
            if (waiting)
                drawn();
            if (saveWanted)
                saveFrame();
        },
    });
    start.takeOver((compiled, imports, receive) => WebAssembly.instantiate(compiled, imports).then((instance) => {
        try {
            receive(instance, compiled);
        } catch (e) {
            stopped("its start failed (" + e + ")");
        }
    }, (e) => broke.start(e)));
    if (start.failure)
        start.tell(start.failure.kind, start.failure.error);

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
