// The benchmark's hand-written pages of a viewer's frame: the WebGL calls the
// module makes, recorded in the real page, written out as plain WebGL
// statements (its program, buffers and state set up once from the module's
// own uploads, then the same draws, counts and state each animation frame),
// so that it follows the scene as the module's plan changes; in the viewer
// page's own markup and style (its scripts left out), and on a bare canvas.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

// Runs in the viewer page before its scripts: every call on the WebGL
// context of the page's canvas, with its arguments (the bytes of arrays
// copied as they were at the call, WebGL objects by number), and where each
// animation frame's calls began and ended. window.recordedGl holds what is seen.
function glRecorder() {
    const r = window.recordedGl = {attributes: null, calls: [], frames: []};
    const ids = new Map();
    let context = null;
    const getContextBefore = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, attributes) {
        const gl = getContextBefore.call(this, type, attributes);
        if (this.id === "canvas" && gl && !context) {
            context = gl;
            r.attributes = {...attributes};
            r.width = this.width;
            r.height = this.height;
        }
        return gl;
    };
    const bytesOf = (a) => {
        const u8 = new Uint8Array(a.buffer ?? a, a.byteOffset ?? 0, a.byteLength);
        let s = "";
        for (let i = 0; i < u8.length; i += 0x8000)
            s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
        return btoa(s);
    };
    const argument = (a) => {
        if (a === null || typeof a !== "object")
            return {value: a};
        if (ids.has(a))
            return {object: ids.get(a)};
        if (ArrayBuffer.isView(a) || a instanceof ArrayBuffer)
            return {array: a.constructor.name, bytes: bytesOf(a)};
        if (Array.isArray(a))
            return {value: a};
        return {unknown: String(a)};
    };
    const proto = WebGLRenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(proto)) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (typeof d.value !== "function" || name === "constructor")
            continue;
        const fn = d.value;
        proto[name] = function (...args) {
            if (this !== context)
                return fn.apply(this, args);
            const call = {name, args: args.map(argument)};
            const result = fn.apply(this, args);
            if (result !== null && typeof result === "object" && !ArrayBuffer.isView(result) && !ids.has(result)) {
                ids.set(result, ids.size + 1);
                call.made = ids.size;
            }
            r.calls.push(call);
            return result;
        };
    }
    const requestFrameBefore = window.requestAnimationFrame;
    window.requestAnimationFrame = (fn) => requestFrameBefore((time) => {
        const begin = r.calls.length;
        fn(time);
        r.frames.push([begin, r.calls.length]);
    });
}

// Calls that set nothing the draws depend on, unless they make an object.
const reads = /^(get|is|check|readPixels$|finish$|flush$)/;

// The page and its data file (hand-NAME.html, hand-NAME.bin) for a record
// of the module's calls: set-up from every call before the frame given
// (draws and clears left out), then that frame's calls each frame.
function handwrittenPage(program, record, frameIndex = 1) {
    const [begin, end] = record.frames[frameIndex];
    const chunks = [];
    let offset = 0;
    const data = (arg) => {
        const bytes = Buffer.from(arg.bytes, "base64");
        const size = {Float32Array: 4, Int32Array: 4, Uint32Array: 4, Uint16Array: 2, Int16Array: 2,
                      Float64Array: 8}[arg.array] ?? 1;
        const view = ["Uint8Array", "Int8Array", "Uint16Array", "Int16Array", "Uint32Array", "Int32Array",
                      "Float32Array", "Float64Array"].includes(arg.array) ? arg.array : "Uint8Array";
        offset = Math.ceil(offset / 8) * 8;
        chunks.push({offset, bytes});
        const text = `new ${view}(bin, ${offset}, ${bytes.length / size})`;
        offset += bytes.length;
        return text;
    };
    const constants = [];
    const text = (arg) => {
        if ("object" in arg)
            return `o${arg.object}`;
        if ("array" in arg) {
            constants.push(`const d${constants.length} = ${data(arg)};`);
            return `d${constants.length - 1}`;
        }
        if ("unknown" in arg)
            throw new Error(`${program}: a WebGL call's argument the hand-written page cannot write: ${arg.unknown}`);
        return JSON.stringify(arg.value);
    };
    const statement = (call) => {
        const made = call.made ? `const o${call.made} = ` : "";
        return `${made}gl.${call.name}(${call.args.map(text).join(", ")});`;
    };
    const setup = record.calls.slice(0, begin)
        .filter((c) => c.made || !(reads.test(c.name) || /^(draw|clear$)/.test(c.name)))
        .map(statement);
    const frame = record.calls.slice(begin, end).filter((c) => !reads.test(c.name)).map(statement);
    if (!frame.some((s) => s.startsWith("gl.draw")))
        throw new Error(`${program}: the module's frame ${frameIndex} drew nothing`);
    const bin = Buffer.alloc(offset);
    for (const c of chunks)
        c.bytes.copy(bin, c.offset);
    const script = `fetch("hand-${program}.bin").then((r) => r.arrayBuffer()).then((bin) => {
const gl = document.getElementById("canvas").getContext("webgl", ${JSON.stringify(record.attributes)});
${constants.join("\n")}
${setup.join("\n")}
function frame() {
${frame.join("\n")}
requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
});`;
    const html = `<!DOCTYPE html>
<!-- The benchmark's hand-written page of ${program}'s frame on a bare canvas: plain WebGL, set up once from the module's own uploads, the same draws each frame. -->
<html lang="en"><head><meta charset="utf-8"><title>${program} by hand</title><link rel="icon" href="data:,"></head>
<body><canvas id="canvas" width="${record.width}" height="${record.height}"></canvas><script>
${script}
</script></body></html>
`;
    return {html, script, bin, draws: frame.filter((s) => s.startsWith("gl.draw")).length, calls: frame.length};
}

// The viewer page (html, as the site has it) with its scripts left out and
// the hand-written script in their place at the end of its body: the same
// markup, style, text and controls drawn by plain WebGL. Its placeholder is
// not shown (the page's head script shows it), as it would be gone by the
// first frame.
function inViewerPage(program, html, script) {
    const without = html.replace(/<script>[\s\S]*?<\/script>\n?|<script src="[^"]*"><\/script>\n?/g, "");
    if (/<script/.test(without) || !without.includes("</body>"))
        throw new Error(`${program}.html: its scripts could not all be left out`);
    return without.replace("</body>", `<script>\n${script}\n</script>\n</body>`);
}

// Records the program's calls in its page, served from the site's folder
// dir, and makes its hand-written pages (hand-NAME.html in the viewer
// page's markup, bare-NAME.html on a bare canvas) and their data file
// (hand-NAME.bin); resolves with them as files ({name: bytes}, for the
// caller to place in the site) and its draws and calls a frame.
async function makeHandwritten(web, browser, dir, program) {
    const page = await web.watchedPage(browser);
    await web.goto(page, browser.url(`${program}.html`), [glRecorder]);
    // The frames that drew: one without a posted redisplay makes no calls.
    await web.waitFor(page, () => (window.recordedGl?.frames.filter(([b, e]) =>
        window.recordedGl.calls.slice(b, e).some((c) => c.name.startsWith("draw"))).length ?? 0) >= 3);
    const record = await page.evaluate(() => {
        const r = window.recordedGl;
        const frames = r.frames.filter(([b, e]) => r.calls.slice(b, e).some((c) => c.name.startsWith("draw")));
        return {...r, frames, calls: r.calls.slice(0, frames[2][1])};
    });
    await page.close();
    const names = (i) => record.calls.slice(...record.frames[i]).map((c) => c.name).join(" ");
    if (names(1) !== names(2))
        throw new Error(`${program}: the module's second and third frames make different calls`);
    const made = handwrittenPage(program, record);
    const files = {
        [`bare-${program}.html`]: Buffer.from(made.html),
        [`hand-${program}.html`]: Buffer.from(inViewerPage(program, fs.readFileSync(
            path.join(dir, `${program}.html`), "utf8"), made.script)),
        [`hand-${program}.bin`]: made.bin,
    };
    return {files, draws: made.draws, calls: made.calls};
}

module.exports = {glRecorder, handwrittenPage, inViewerPage, makeHandwritten};
