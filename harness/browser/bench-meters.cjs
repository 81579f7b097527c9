// The benchmark's meters, run in the page before its scripts (preloads for
// web.goto): its frames, its handlers' time and its WebGL calls.
"use strict";

// Runs in the page before its scripts: counts animation frames (GLUT's loop)
// and timer callbacks (a baseline's idle timer) and the milliseconds spent
// in them, and notes when the first frame ended (from navigation).
function frameMeter() {
    const setTimeoutBefore = window.setTimeout;
    const requestFrameBefore = window.requestAnimationFrame;
    const m = {frames: 0, idles: 0, handlerMs: 0, firstFrame: null};
    window.setTimeout = (fn, delay, ...args) => setTimeoutBefore((...a) => {
        const t0 = performance.now();
        ++m.idles;
        try {
            fn(...a);
        } finally {
            m.handlerMs += performance.now() - t0;
        }
    }, delay, ...args);
    window.requestAnimationFrame = (fn) => requestFrameBefore((time) => {
        const t0 = performance.now();
        ++m.frames;
        try {
            fn(time);
        } finally {
            const t1 = performance.now();
            m.handlerMs += t1 - t0;
            m.firstFrame ??= t1;
        }
    });
    window.benchMeter = {snapshot: () => ({...m, now: performance.now()})};
}

// The same counts without the handlers' time, where DevTools gives the
// script's time (Chromium): the fewer wrappers, the less they add to it.
function frameCounter() {
    const requestFrameBefore = window.requestAnimationFrame;
    const m = {frames: 0, idles: 0, handlerMs: 0, firstFrame: null};
    window.requestAnimationFrame = (fn) => requestFrameBefore((time) => {
        ++m.frames;
        fn(time);
        if (m.firstFrame === null)
            m.firstFrame = performance.now();
    });
    window.benchMeter = {snapshot: () => ({...m, now: performance.now()})};
}

// Runs in the page before its scripts: every WebGL call counted, its draws,
// the bytes handed to buffers and textures, and the milliseconds inside the
// draws (where an engine draws as it is called, its drawing). The draws
// alone are timed: a timer around each of the baseline's 2 100 calls would
// cost more than many of the calls themselves.
function glCounter() {
    const c = window.benchGl = {calls: 0, draws: 0, bytes: 0, ms: 0};
    const sizeOf = (data) => (data && typeof data === "object" && "byteLength" in data ? data.byteLength : 0);
    const uploads = {
        bufferData: (a) => sizeOf(a[1]),
        bufferSubData: (a) => (a.length > 4 ? a[4] * (a[2].BYTES_PER_ELEMENT ?? 1) : sizeOf(a[2])),
        texImage2D: (a) => sizeOf(a[a.length - 1]),
        texSubImage2D: (a) => sizeOf(a[a.length - 1]),
    };
    for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
        if (!type)
            continue;
        const proto = type.prototype;
        for (const name of Object.getOwnPropertyNames(proto)) {
            const d = Object.getOwnPropertyDescriptor(proto, name);
            if (typeof d.value !== "function" || name === "constructor")
                continue;
            const fn = d.value;
            const draw = /^draw(Arrays|Elements|RangeElements)/.test(name);
            const upload = uploads[name];
            proto[name] = function (...args) {
                ++c.calls;
                if (upload)
                    c.bytes += upload(args);
                if (!draw)
                    return fn.apply(this, args);
                ++c.draws;
                const t0 = performance.now();
                try {
                    return fn.apply(this, args);
                } finally {
                    c.ms += performance.now() - t0;
                }
            };
        }
    }
}

module.exports = {frameMeter, frameCounter, glCounter};
