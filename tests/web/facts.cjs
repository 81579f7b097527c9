// Each viewer's facts table (NAME/facts.json at the repository's top), as
// the browser tests use it: the window, the colours in 8 bits, the keys, and
// the keys that stop the orbit, start it again and change nothing.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "../..");
const to8 = (rgb) => rgb.map((v) => Math.round(v * 255));
const upper = (k) => k.toUpperCase();

function load(program) {
    const file = `${program}/facts.json`;
    const table = JSON.parse(fs.readFileSync(path.join(root, file), "utf8"));
    const rows = table.keys.table;
    const eitherCase = table.keys.case === "either";
    const keys = rows.map((r) => r.key);
    const does = (what) => rows.filter((r) => r.does === what).map((r) => r.key);
    // From the start: the table's stop keys, or its first stop key; the
    // restart key, or the first that adds to the step.
    const stop = table.start.stopKeys ?? does("stop")[0];
    const go = does("restart")[0] ?? rows.find((r) => r.step?.add > 0)?.key;
    const bothCases = (k) => (eitherCase ? [k, upper(k)] : [k]);
    // Every key that stops the orbit, each with the key that starts it again.
    const stops = [...new Set([stop, ...does("stop")])].flatMap(bothCases);
    // The axis key that leaves the start's axis first, the other axis keys last.
    const axisKeys = rows.filter((r) => r.does === "axis");
    const away = axisKeys.find((r) => r.axis !== table.start.axis).key;
    const rest = [away, ...keys.filter((k) => ![stop, go].includes(k) && !does("axis").includes(k)),
                  ...does("axis").filter((k) => k !== away)];
    // Letters and digits a user may type that act on nothing.
    const letters = "abcdefghijklmnopqrstuvwxyz".split("");
    const idle = letters.filter((k) => !keys.includes(k));
    const outside = idle.join("") + "0123456789" + (eitherCase ? idle : letters).map(upper).join("");
    return {
        program, file,
        title: table.title,
        width: table.window.width,
        height: table.window.height,
        background: to8(table.background.rgb),
        colours: table.colours.map((c) => ({name: c.name, words: c.words, rgb: to8(c.rgb),
                                            pictureSlack: c.pictureSlack})),
        keys, eitherCase,
        stops,
        goes: stops.map((k) => (k === upper(k) && eitherCase ? upper(go) : go)),
        steering: {stop, go, rest},
        outside,
        // Each key typed once after the orbit has moved, for the picture tests.
        keyCourses: keys.map((k) => [30, k, 60]),
    };
}

module.exports = {
    viewers: {blockscene: load("blockscene"), beamscene: load("beamscene")},
};
