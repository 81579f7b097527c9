// The page's picture after a course of idle calls and keys against the
// desktop program's after the same course: the rasterisers (SwiftShader
// behind Chromium's WebGL, llvmpipe behind Firefox's and WebKit's, llvmpipe
// behind the desktop's GLX) differ only along edges.
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {after, before, describe, test} = require("node:test");
const web = require("../../harness/browser/browser.cjs");

// Idle calls, then keys and more idle calls in turn: those each viewer's
// settings choose (NAME/settings.json, pictures.courses), and each key of its
// facts table typed once after the orbit has moved. Every viewer's page is
// compared; one whose settings choose no courses says so.
const courses = Object.fromEntries(Object.entries(web.viewers).map(([program, v]) => {
    const list = v.settings.pictures?.courses ?? [];
    const seen = new Set(list.map((c) => JSON.stringify(c)));
    const more = v.keyCourses.filter((c) => !seen.has(JSON.stringify(c)));
    return [program, [...list, ...more]];
}));
// Channels within this many levels count as agreeing; the share of pixels
// that agree must reach the floor.
const tolerance = 4;
// Drawn in software, the page follows llvmpipe's own rules (web/backends/soft_raster.c):
// measured at 99.88 % or more on every course, in every engine.
const floor = web.drawing === "software" ? 0.998 : 0.99;

// The flat colours each scene draws in; a missing or misplaced part shows as
// a count of its colour far from the desktop's.
// They are the facts table's colours, and those its settings say the scene
// never draws (pictures.neverDrawn), so a stray one shows.
const to8 = (rgb) => rgb.map((c) => Math.round(c * 255));
const colours = Object.fromEntries(Object.entries(web.viewers).map(([program, v]) => [
    program, Object.fromEntries([...v.colours.map((c) => [c.name, c.rgb]),
                                 ...Object.entries(v.settings.pictures?.neverDrawn ?? {})
                                     .map(([name, rgb]) => [name, to8(rgb)])])]));
// A colour's count on the page may differ from the desktop's by this share,
// plus a few pixels for the smallest parts, or by the table's pictureSlack:
// black drawn mostly as one-pixel lines (edges, rings, rims) has pixels at
// grazing angles that follow each rasteriser's own line rules.
const countSlack = Object.fromEntries(Object.entries(web.viewers).map(([program, v]) => [
    program, Object.fromEntries(v.colours.filter((c) => c.pictureSlack).map((c) => [c.name, c.pictureSlack]))]));
const defaultSlack = 0.03;
const countMargin = 40;

// The colours whose counts are off, from web.compare(page, desktop)'s counts.
function coloursOff(program, counts) {
    const off = [];
    for (const name of Object.keys(colours[program])) {
        const [got, want] = counts[name];
        const slack = countSlack[program][name] ?? defaultSlack;
        if (Math.abs(got - want) > want * slack + countMargin)
            off.push(`${name}: ${got} pixels on the page, ${want} on the desktop`);
    }
    return off;
}

let browser;
let scratch;
before(async () => {
    browser = await web.startBrowser();
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "viewers-desktop-"));
});
after(async () => {
    await browser?.close();
    if (scratch)
        fs.rmSync(scratch, {recursive: true, force: true});
});

for (const [program, list] of Object.entries(courses)) {
    describe(program, () => {
        if (!web.viewers[program].settings.pictures?.courses)
            test("the courses chosen for the page", (t) => t.skip(
                `no pictures.courses in ${web.viewers[program].settingsFile}: only each key's course is compared`));
        for (const course of list) {
            const name = course.join(" ");
            test(`after ${name}: the page agrees with the desktop program`, async (t) => {
                const file = path.join(scratch, `${program}-${course.join("-")}.ppm`);
                const desktop = web.desktopPicture(program, course, file);

                const page = await web.openViewer(browser, program);
                let picture = await web.advance(page, course[0]);
                for (let i = 1; i < course.length; i += 2) {
                    await web.press(page, course[i]);
                    picture = await web.advance(page, course[i + 1]);
                }
                assert.deepEqual(await web.problems(page), []);
                await page.close();

                const compared = web.compare(picture, file, {tolerance, colours: colours[program]});
                const share = compared.agreement;
                const off = coloursOff(program, compared.colours);
                t.diagnostic(`${web.engine}: ${program} after ${name}: ${(share * 100).toFixed(2)} % of pixels ` +
                             `within ${tolerance} levels (desktop ${desktop.camera})`);
                if (share < floor || off.length) {
                    const dir = web.keepDir();
                    const stem = `${program}-${course.join("-")}`;
                    web.writePpm(path.join(dir, `${stem}-page.ppm`), picture);
                    fs.copyFileSync(file, path.join(dir, `${stem}-desktop.ppm`));
                }
                assert.deepEqual(off, [],
                                 "colour counts (pictures kept in build-web/test-pictures)");
                assert.ok(share >= floor,
                          `${(share * 100).toFixed(2)} % of pixels within ${tolerance} levels, ` +
                          `below ${floor * 100} % (pictures kept in build-web/test-pictures)`);
            });
        }
    });
}

// A dot drawn with glPointSize(5) must give the desktop's square of about
// 5 × 5 pixels in the same place, not a single pixel: in each viewer whose
// settings name one (pictures.dot: its colour and the idle calls before it
// shows; a face in front of it may cut a corner off).
for (const [program, v] of Object.entries(web.viewers).filter(([, v]) => v.settings.pictures?.dot)) {
    test(`${program}'s dot is drawn at the desktop's size and place`, async () => {
        const {colour, after: idles} = v.settings.pictures.dot;
        const black = colours[program][colour];
        // Blobs of connected black pixels, 3 to 6 across both ways: not pieces
        // of lines.
        const dots = (p) => {
            const isBlack = (x, y) => {
                const i = (y * p.width + x) * 3;
                return Math.abs(p.rgb[i] - black[0]) <= tolerance &&
                    Math.abs(p.rgb[i + 1] - black[1]) <= tolerance &&
                    Math.abs(p.rgb[i + 2] - black[2]) <= tolerance;
            };
            const seen = new Uint8Array(p.width * p.height);
            const found = [];
            for (let y = 0; y < p.height; ++y) {
                for (let x = 0; x < p.width; ++x) {
                    if (seen[y * p.width + x] || !isBlack(x, y))
                        continue;
                    const stack = [[x, y]];
                    seen[y * p.width + x] = 1;
                    let n = 0, x0 = x, x1 = x, y0 = y, y1 = y;
                    while (stack.length) {
                        const [u, v] = stack.pop();
                        ++n;
                        x0 = Math.min(x0, u); x1 = Math.max(x1, u);
                        y0 = Math.min(y0, v); y1 = Math.max(y1, v);
                        for (const [a, b] of [[u + 1, v], [u - 1, v], [u, v + 1], [u, v - 1]]) {
                            if (a >= 0 && b >= 0 && a < p.width && b < p.height &&
                                !seen[b * p.width + a] && isBlack(a, b)) {
                                seen[b * p.width + a] = 1;
                                stack.push([a, b]);
                            }
                        }
                    }
                    if (n >= 10 && x1 - x0 >= 2 && y1 - y0 >= 2 && x1 - x0 < 6 && y1 - y0 < 6)
                        found.push({pixels: n, box: [x0, y0, x1, y1]});
                }
            }
            return found;
        };
        const file = path.join(scratch, `${program}-dot.ppm`);
        const desktop = web.desktopPicture(program, [idles], file).picture;
        const page = await web.openViewer(browser, program);
        const picture = await web.advance(page, idles);
        await page.close();
        const onDesktop = dots(desktop);
        assert.equal(onDesktop.length, 1, `dots on the desktop: ${JSON.stringify(onDesktop)}`);
        const onPage = dots(picture);
        assert.equal(onPage.length, 1, `dots on the page: ${JSON.stringify(onPage)}`);
        const [d] = onDesktop;
        const [q] = onPage;
        assert.ok(d.pixels >= 16, `the desktop's dot has only ${d.pixels} pixels`);
        assert.ok(Math.abs(q.pixels - d.pixels) <= 3 &&
                  q.box.every((v, i) => Math.abs(v - d.box[i]) <= 1),
                  `dot of ${q.pixels} pixels in ${q.box} on the page, ` +
                  `${d.pixels} in ${d.box} on the desktop`);
    });
}

// The pictures above are read from the page with gl.readPixels; the engine's
// own screenshot of the canvas (cut from the window's in WebKit) must show
// the same, so that what is compared is what a person sees.
const first = Object.keys(web.viewers)[0];
test("the canvas on screen shows the picture the tests read", async () => {
    const page = await web.openViewer(browser, first);
    await web.advance(page, 60);
    await web.press(page, web.viewers[first].steering.stop);
    const read = await web.advance(page, 1);
    const file = path.join(scratch, `${first}-shown.png`);
    await web.screenshot(page, "#canvas", file);
    await page.close();
    const shot = web.readPng(file);
    // The screenshot has the canvas's border around the picture.
    const x = (shot.width - read.width) / 2;
    const y = (shot.height - read.height) / 2;
    assert.ok(Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0,
              `a ${shot.width} × ${shot.height} screenshot of a ${read.width} × ${read.height} canvas`);
    const share = web.compare(web.crop(shot, x, y, read.width, read.height), read, {tolerance}).agreement;
    if (share < floor) {
        fs.copyFileSync(file, path.join(web.keepDir(), `${first}-shown-${web.engine}.png`));
        web.writePpm(path.join(web.keepDir(), `${first}-read-${web.engine}.ppm`), read);
    }
    assert.ok(share >= floor, `${(share * 100).toFixed(2)} % of the shown pixels within ` +
              `${tolerance} levels of those read (pictures kept in build-web/test-pictures)`);
});

// WebGL 1 need not offer 32-bit indices (OES_element_index_uint), by which
// the page draws; without them it gathers each draw's vertices itself, and
// the picture must be the same to the pixel.
test("without 32-bit indices each page draws the same picture", async () => {
    const withoutWideIndices = () => {
        const get = WebGLRenderingContext.prototype.getExtension;
        WebGLRenderingContext.prototype.getExtension = function (name) {
            return name === "OES_element_index_uint" ? null : get.call(this, name);
        };
    };
    for (const program of Object.keys(web.viewers)) {
        const pictures = [];
        for (const preload of [[], [withoutWideIndices]]) {
            const page = await web.watchedPage(browser);
            await web.goto(page, browser.url(`${program}.html`), [...preload, web.steppedClock]);
            await web.evaluate(page, () => window.steppedClock.whenStarted);
            await web.advance(page, 60);
            await web.press(page, "x");
            pictures.push(await web.advance(page, 40));
            assert.deepEqual(await web.problems(page), [], `${program}'s problems`);
            await page.close();
        }
        const {differing} = web.compare(pictures[0], pictures[1]);
        assert.equal(differing, 0, `${program}: pixels that differ without 32-bit indices`);
    }
});
