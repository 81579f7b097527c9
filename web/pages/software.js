// Where the browser gives the page no WebGL: which of the causes it is, and
// the words beside the canvas when the module draws in software instead.
"use strict";

// What the browser offers the canvas, asked for a WebGL context with the
// given attributes: {webgl: true} (the canvas keeps that context), or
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
    return {webgl: true};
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

// Each engine's own way to turn WebGL on, by the names its settings give.
const turnOn = {
    chromium: "in Chromium (or Chrome, Edge), turn on Settings › System › “Use graphics acceleration " +
        "when available”; where the machine has no graphics card Chromium turns WebGL off for its " +
        "software renderer, which chrome://flags/#ignore-gpu-blocklist (“Override software rendering " +
        "list”) turns back on",
    firefox: "in Firefox, open about:config and set webgl.disabled to false (webgl.force-enabled to " +
        "true where the machine's graphics are blocked)",
    webkit: "in Safari, turn on WebGL in Settings › Advanced › Feature Flags (Develop › Experimental " +
        "Features in older versions); in GNOME Web, or another WebKitGTK browser, its enable-webgl setting",
};

// The sentence beside the canvas: that it draws in software, why, and what
// would give it WebGL.
function softwareWords(program, {cause, status = ""}) {
    const family = browserFamily();
    const own = turnOn[family];
    const everyone = `${turnOn.chromium}; ${turnOn.firefox}; ${turnOn.webkit}`;
    const works = "The picture, the keys and the buttons all work; it draws with the processor, not " +
        "the graphics card.";
    const said = status ? ` (the browser says: “${status}”)` : "";
    // A browser whose WebGL is turned off may hide it altogether (WebKit does).
    if (cause === "none")
        return `${program} draws in software: this browser offers no WebGL. ${works} Where it has ` +
            `WebGL turned off: ${own ?? everyone}, then reload the page; or open the page in a current ` +
            "Chromium, Firefox or Safari.";
    if (cause === "lost")
        return `${program} draws in software: the browser took back its WebGL context (after a ` +
            `graphics reset, or to free memory). ${works} It draws with WebGL again when the browser ` +
            "gives the context back.";
    return `${program} draws in software: this browser has WebGL but turned it off on this ` +
        `machine${said}. ${works} To draw with WebGL, ${own ?? everyone}, then reload the page; or ` +
        "open it in another browser.";
}

// The sentence beside the canvas once a lost WebGL context is back.
function webglBackWords(program) {
    return `${program} draws with WebGL again: the browser gave back the WebGL context it had taken.`;
}
