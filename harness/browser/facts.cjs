// Each viewer's facts table (NAME/facts.json at the repository's top), and its
// settings for the browser tests (NAME/settings.json, where it has one), as
// the browser tests use it: the window, the colours in 8 bits, the keys, and
// the keys that stop the orbit, start it again and change nothing. Read from
// the tables as the build makes them for every language (made/viewers.json of
// scripts/web's tree, or VIEWERS_FACTS), with the stop and go keys worked out.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "../..");
const to8 = (rgb) => rgb.map((v) => Math.round(v * 255));
const upper = (k) => k.toUpperCase();

const made = process.env.VIEWERS_FACTS ||
    path.join(process.env.WEB_SITE ? path.dirname(process.env.WEB_SITE) : path.join(root, "build-web"),
              "made", "viewers.json");
if (!fs.existsSync(made))
    throw new Error(`${made} is missing: scripts/web makes it (from viewers.json and each NAME/facts.json)`);
const tables = JSON.parse(fs.readFileSync(made, "utf8"));

// NAME/settings.json, or {} where the viewer has none: a suite that needs a
// field of it skips, naming the field.
function settingsOf(program) {
    const file = path.join(root, program, "settings.json");
    return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : {};
}

function load(program) {
    const table = tables.programs[program];
    const file = table.file;
    const rows = table.keys;
    const eitherCase = table.eitherCase;
    const keys = rows.map((r) => r.key);
    const does = (what) => rows.filter((r) => r.does === what).map((r) => r.key);
    // From the start: the table's stop keys and the key that starts the orbit again.
    const stop = table.stopKeys;
    const go = table.goKey;
    const bothCases = (k) => (eitherCase ? [k, upper(k)] : [k]);
    // Every key that stops the orbit, each with the key that starts it again.
    const stops = [...new Set([stop, ...does("stop")])].flatMap(bothCases);
    // The axis key that leaves the start's axis first, the other axis keys last.
    // A viewer without axis keys has no such first key.
    const away = rows.find((r) => r.does === "axis" && r.axis !== table.startAxis)?.key;
    const rest = [...(away ? [away] : []), ...keys.filter((k) => ![stop, go].includes(k) && !does("axis").includes(k)),
                  ...does("axis").filter((k) => k !== away)];
    // Letters and digits a user may type that act on nothing.
    const letters = "abcdefghijklmnopqrstuvwxyz".split("");
    const idle = letters.filter((k) => !keys.includes(k));
    const outside = idle.join("") + "0123456789" + (eitherCase ? idle : letters).map(upper).join("");
    return {
        program, file,
        title: table.title,
        scene: table.scene,
        backgroundWords: table.backgroundWords,
        width: table.width,
        height: table.height,
        background: to8(table.background),
        colours: table.colours.map((c) => ({name: c.name, words: c.words, rgb: to8(c.rgb),
                                            pictureSlack: c.pictureSlack})),
        keys, eitherCase,
        // The key table's caption after "Keys, ": "in either case", or the case words.
        caseCaption: table.caseCaption,
        stops,
        goes: stops.map((k) => (k === upper(k) && eitherCase ? upper(go) : go)),
        steering: {stop, go, rest},
        outside,
        // Each key typed once after the orbit has moved, for the picture tests.
        keyCourses: keys.map((k) => [30, k, 60]),
        settingsFile: `${program}/settings.json`,
        settings: settingsOf(program),
    };
}

module.exports = {
    viewers: Object.fromEntries(Object.keys(tables.programs).map((p) => [p, load(p)])),
};
