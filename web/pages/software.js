// Where the browser gives the page no WebGL: which of the causes it is, and
// the words beside the canvas when the module draws in software instead.
"use strict";

// What the browser offers the canvas, asked for a WebGL context with the
// given attributes: {webgl: true, context} (the canvas keeps that context), or
// {webgl: false, cause, status} where cause is "none" (no WebGL in this
// browser at all) or "off" (WebGL is there but refused a context: turned
// off in its settings, or by the browser for this machine's graphics, as
// Chromium does for a software renderer it will not run WebGL on), status
// the browser's own words from its webglcontextcreationerror event, if it
// gave any. A canvas refused WebGL still gives a 2D context. The
// extensions the GL layer draws with are asked for here, as the context is
// made: asked later, WebGL answers only once its GPU side is through with
// what the page gave it meanwhile (the first paint).
function webglOffered(canvas, attributes) {
    if (!window.WebGLRenderingContext)
        return {webgl: false, cause: "none", status: ""};
    let status = "";
    const heard = (e) => { status = e.statusMessage || ""; };
    canvas.addEventListener("webglcontextcreationerror", heard);
    const context = canvas.getContext("webgl", attributes);
    canvas.removeEventListener("webglcontextcreationerror", heard);
    if (!context)
        return {webgl: false, cause: "off", status};
    context.getExtension("OES_element_index_uint");
    return {webgl: true, context};
}

// The engine the page runs in, as its user agent names it.
function browserFamily() {
    const agent = navigator.userAgent;
    if (/Firefox\//.test(agent))
        return "firefox";
    if (/Chrom(e|ium)\//.test(agent))
        return "chromium";
    if (/AppleWebKit\//.test(agent))
        return "webkit";
    return "other";
}

// Why a refused context was refused, from the browser's own words (which
// the page reads, never shows): "setting" where WebGL is turned off by a
// setting, a switch or a policy (Chromium: "disabled by enterprise policy or
// commandline switch"; Firefox: "WebGL is currently disabled."), else
// "graphics": the browser will not run WebGL on this machine's graphics (no
// graphics card, or one it blocks).
function refusedBy(status) {
    // Word by word: Chromium's refusal for the graphics names "AMD switchable".
    return /\bdisabled\b|\bpolicy\b/i.test(status) ? "setting" : "graphics";
}

// What would give the page WebGL, by cause and engine, in each engine's own
// names; "other" where the engine is none of the three.
const advice = {
    setting: {
        chromium: "WebGL comes back when Chromium starts without the switch or policy that turned it off " +
            "(such as --disable-webgl)",
        firefox: "to draw with WebGL, set webgl.disabled to false in about:config and reload the page",
        webkit: "to draw with WebGL, turn it on in Safari's Settings › Advanced › Feature Flags (in GNOME Web, " +
            "its enable-webgl setting) and reload the page",
        other: "to draw with WebGL, turn it on in the browser's settings and reload the page",
    },
    graphics: {
        chromium: "Chromium tries WebGL here with Settings › System › “Use graphics acceleration when " +
            "available” on, or chrome://flags/#ignore-gpu-blocklist",
        firefox: "Firefox tries WebGL here with webgl.force-enabled set to true in about:config",
        webkit: "a browser on a machine with a graphics card draws it with WebGL",
        other: "a browser on a machine with a graphics card draws it with WebGL",
    },
    none: {
        webkit: "to draw with WebGL, turn it on in Safari's Settings › Advanced › Feature Flags (in GNOME Web, " +
            "its enable-webgl setting) and reload the page",
        other: "a current Chromium, Firefox or Safari draws it with WebGL",
    },
    lost: {other: "it draws with WebGL again when the browser gives the context back"},
};

// The two sentences beside the canvas: that it draws in software and why,
// then that all works and what would give it WebGL, fitting the cause.
function softwareWords(program, {cause, status = ""}) {
    const why = cause === "none" ? "none" : cause === "lost" ? "lost" : refusedBy(status);
    const because = {
        setting: "WebGL is turned off in this browser",
        graphics: "this browser will not run WebGL on this machine's graphics",
        none: "this browser offers no WebGL",
        lost: "the browser took back its WebGL context",
    }[why];
    const ways = advice[why];
    return `${program} draws in software: ${because}. Everything works as it is, drawn by the ` +
        `processor; ${ways[browserFamily()] ?? ways.other}.`;
}

// The two sentences beside the canvas once a lost WebGL context is back.
function webglBackWords(program) {
    return `${program} draws with WebGL again: the browser gave back the WebGL context it had taken. ` +
        `Should the browser take it again, ${program} draws on in software.`;
}
