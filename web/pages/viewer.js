// Starts one viewer's module on the page's canvas, or says in the page why
// it cannot: no WebGL, or a module that does not load or aborts.
"use strict";

function startViewer(program) {
    const canvas = document.getElementById("canvas");
    const message = document.getElementById("message");

    function fail(text) {
        message.textContent = text;
        message.hidden = false;
        canvas.hidden = true;
        document.getElementById("size").hidden = true;
        window.viewerFailure = text;
    }

    const probe = document.createElement("canvas");
    if (!window.WebGLRenderingContext || !probe.getContext("webgl")) {
        fail(program + " needs WebGL, which this browser has not enabled or does not offer. " +
             "Turn on WebGL (or hardware acceleration) in the browser's settings and reload the page.");
        return;
    }

    const focus = () => canvas.focus({preventScroll: true});
    canvas.addEventListener("click", focus);
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    window.addEventListener("load", focus);
    focus();

    // A module whose download fails rejects a promise that Emscripten's
    // loader leaves unhandled; everything else it reports through onAbort.
    const stopped = (what) => fail(program + " stopped: " + what + ". Reload the page to start it again.");
    window.addEventListener("unhandledrejection", (e) => stopped(String(e.reason?.message ?? e.reason)));

    window.Module = {
        canvas: canvas,
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        onAbort: (what) => stopped(String(what)),
        onRuntimeInitialized: () => { window.viewerReady = true; },
    };

    // GLUT's reshape handler hears of the new size through the module.
    document.getElementById("size").addEventListener("submit", (e) => {
        e.preventDefault();
        const w = Number(document.getElementById("width").value);
        const h = Number(document.getElementById("height").value);
        if (window.viewerReady && w >= 1 && h >= 1)
            window.Module.setCanvasSize(Math.round(w), Math.round(h));
        focus();
    });
    document.getElementById("reset").addEventListener("click", (e) => {
        const b = e.currentTarget;
        document.getElementById("width").value = b.dataset.width;
        document.getElementById("height").value = b.dataset.height;
        if (window.viewerReady)
            window.Module.setCanvasSize(Number(b.dataset.width), Number(b.dataset.height));
        focus();
    });

    const script = document.createElement("script");
    script.src = program + ".js";
    script.onerror = () => fail(program + ".js could not be loaded. Check that the site was copied whole and reload the page.");
    document.body.appendChild(script);
}
