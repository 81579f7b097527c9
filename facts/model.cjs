// The tables as the templates see them: the project's table (viewers.json)
// with each program's table (NAME/facts.json) under "programs", and what
// follows from them, worked out here once for every format: the rows of keys
// as users read them, the stop and go keys, each key's own words and manual
// entry, the first step and the steps of a turn as the program's own float or
// double counts them, the pixels the fractions come to; and from each
// program's settings (NAME/settings.json) the soak plan and the pictures'
// views. A table it cannot use stops it with the file, the place in the
// table and what is wrong.
"use strict";
const fs = require("node:fs");
const path = require("node:path");

class TableError extends Error {
    constructor(file, place, what) {
        super(place ? `${file}: ${place}: ${what}` : `${file}: ${what}`);
    }
}

// Deeper than any table needs; a deeper one is refused before it is walked.
const deepest = 16;

// The file's text: UTF-8, with no NUL and no half surrogate pair in any
// string, nested at most `deepest` deep, every number finite.
function readTable(file, name) {
    let bytes;
    try {
        bytes = fs.readFileSync(file);
    } catch (e) {
        throw new TableError(name, "", `cannot be read (${e.code || e.message})`);
    }
    let text;
    try {
        text = new TextDecoder("utf-8", {fatal: true}).decode(bytes);
    } catch {
        // The first byte that reads otherwise when bad bytes are replaced.
        const again = Buffer.from(new TextDecoder("utf-8").decode(bytes));
        let at = 0;
        while (at < bytes.length && bytes[at] === again[at]) ++at;
        throw new TableError(name, `byte ${at}`, "is not UTF-8");
    }
    let value;
    try {
        value = JSON.parse(text);
    } catch (e) {
        const at = /position (\d+)/.exec(e.message);
        const place = at ? (() => {
            const before = text.slice(0, Number(at[1])).split("\n");
            return `line ${before.length}, column ${before[before.length - 1].length + 1}`;
        })() : "";
        throw new TableError(name, place, `is not JSON: ${e.message}`);
    }
    // Walked without recursion, so no nesting can exhaust the stack.
    const stack = [[value, "", 0]];
    while (stack.length) {
        const [v, place, depth] = stack.pop();
        const at = place || "the table";
        if (typeof v === "string") {
            if (v.includes("\u0000")) throw new TableError(name, at, "holds a NUL character (\\u0000)");
            if (!v.isWellFormed()) throw new TableError(name, at, "holds half of a UTF-16 surrogate pair");
        } else if (typeof v === "number" && !Number.isFinite(v)) {
            throw new TableError(name, at, "is a number too large for a double");
        } else if (v !== null && typeof v === "object") {
            if (depth >= deepest) throw new TableError(name, at, `nests deeper than ${deepest} levels`);
            if (Array.isArray(v)) {
                v.forEach((item, i) => stack.push([item, `${place}[${i}]`, depth + 1]));
            } else {
                for (const [k, item] of Object.entries(v)) {
                    const p = place ? `${place}.${k}` : k;
                    if (k.includes("\u0000")) throw new TableError(name, p, "names a member with a NUL character");
                    stack.push([item, p, depth + 1]);
                }
            }
        }
    }
    return value;
}

const kindOf = (v) => (Array.isArray(v) ? "a list" : v === null ? "null" : typeof v === "object" ? "a record"
    : typeof v === "string" ? "a string" : typeof v === "number" ? "a number" : "true or false");

// Reads a table's members, each failure naming the file and the place.
class Table {
    constructor(file) { this.file = file; }
    fail(place, what) { throw new TableError(this.file, place, what); }
    need(record, name, kind, where) {
        const place = where ? `${where}.${name}` : name;
        const v = record[name];
        if (v === undefined) this.fail(place, `is missing; it is ${kind}`);
        if (kindOf(v) !== kind) this.fail(place, `is not ${kind}`);
        return v;
    }
    text(record, name, where) { return this.need(record, name, "a string", where); }
    number(record, name, where) { return this.need(record, name, "a number", where); }
    list(record, name, where) { return this.need(record, name, "a list", where); }
    record(record, name, where) { return this.need(record, name, "a record", where); }
    // A size in pixels: a whole number from 1 to the largest int.
    size(record, name, where) {
        const n = this.number(record, name, where);
        if (!Number.isInteger(n) || n < 1 || n > 2147483647)
            this.fail(`${where}.${name}`, `is ${n}; a size is a whole number of pixels from 1 to 2147483647`);
        return n;
    }
}

const sentence = (s) => s.charAt(0).toUpperCase() + s.slice(1);

// The key's words for that key alone: a row shared by several keys says
// "that axis" for each key's own ("the x axis").
function ownWords(words, key) {
    const shared = "that axis";
    const at = words.indexOf(shared);
    return at < 0 ? words : words.slice(0, at) + `the ${key} axis` + words.slice(at + shared.length);
}

// An angle in radians as a person reads it in degrees.
function degreesWords(radians) {
    const degrees = radians * 180 / Math.PI;
    const near = (d) => Math.abs(degrees - d) < 5e-5;
    if (near(0.5)) return "half a degree";
    if (near(1)) return "one degree";
    return `${Number(degrees.toPrecision(4))} degrees`;
}

// The steps of one turn: from the start, the count of steps whose angle,
// added as the program adds it (in a float, each sum formed in double and
// rounded once, or in a double), comes nearest the wrap, the angle the
// program takes for a whole turn. 0 when the angle would not pass the wrap
// in a million steps.
const mostSteps = 1000000;
function stepsOfATurn(step, wrap, type) {
    const round = type === "float" ? Math.fround : (x) => x;
    const s = round(step);
    let angle = 0, steps = 0;
    while (angle <= wrap) {
        const next = round(angle + s);
        if (next === angle || ++steps > mostSteps) return 0;
        if (next > wrap && wrap - angle < next - wrap) return Math.max(steps - 1, 1);
        angle = next;
    }
    return steps;
}

// One line of a key's manual entry: a string is text, a list holds text and
// {"key": K} for a key named in bold.
function manualLine(t, line, where) {
    const segments = [];
    if (typeof line === "string") {
        segments.push({text: line, bold: false});
    } else if (Array.isArray(line)) {
        line.forEach((part, i) => {
            if (typeof part === "string") segments.push({text: part, bold: false});
            else if (kindOf(part) === "a record") segments.push({text: t.text(part, "key", `${where}[${i}]`), bold: true});
            else t.fail(`${where}[${i}]`, "a line's part is text or {\"key\": K}");
        });
    } else {
        t.fail(where, "a line is text, or a list of text and {\"key\": K}");
    }
    return {segments};
}

// A change of one camera field: kind s (sets), t (times), a (adds), or
// empty, and its value.
function change(t, key, field, where) {
    const c = key[field];
    if (c === undefined) return {kind: "", value: 0};
    if (kindOf(c) !== "a record") t.fail(`${where}.${field}`, "is not a record");
    const found = ["set", "times", "add"].filter((k) => k in c);
    if (found.length === 0) t.fail(`${where}.${field}`, "neither sets, times nor adds");
    const k = found[found.length - 1];
    return {kind: k[0], value: t.number(c, k, `${where}.${field}`)};
}

function program(dir, name) {
    const file = `${name}/facts.json`;
    const v = readTable(path.join(dir, file), file);
    const t = new Table(file);
    if (kindOf(v) !== "a record") t.fail("", "is not a record");
    if (t.text(v, "program", "") !== name) t.fail("program", `is not ${name}`);
    t.text(v, "title", "");
    v.file = file;
    v.PROGRAM = name.toUpperCase();
    const window = t.record(v, "window", "");
    const area = t.size(window, "width", "window") * t.size(window, "height", "window");
    const pixelsOf = (record, name, where) => {
        const f = t.number(record, name, where);
        if (f < 0 || f > 1) t.fail(`${where}.${name}`, "is not a fraction from 0 to 1");
        return Math.round(f * area);
    };
    const keywords = t.list(v, "keywords", "");
    keywords.forEach((k, i) => typeof k === "string" || t.fail(`keywords[${i}]`, "is not a string"));

    const scene = t.text(v, "scene", "");
    if (scene === "") t.fail("scene", "is empty");
    v.sceneSentence = sentence(scene);

    const rgbWords = (colour, where) => {
        const rgb = t.list(colour, "rgb", where);
        if (rgb.length !== 3) t.fail(`${where}.rgb`, "has not three numbers");
        if (!rgb.every((c) => typeof c === "number" && c >= 0 && c <= 1))
            t.fail(`${where}.rgb`, "holds other than numbers from 0 to 1");
        colour.rgbWords = rgb.map(String).join(" ");
    };
    const background = t.record(v, "background", "");
    t.text(background, "words", "background");
    rgbWords(background, "background");
    background.windowPixels = pixelsOf(background, "windowFraction", "background");

    const colours = t.list(v, "colours", "");
    colours.forEach((c, i) => {
        const where = `colours[${i}]`;
        if (kindOf(c) !== "a record") t.fail(where, "is not a record");
        t.text(c, "name", where);
        t.text(c, "words", where);
        rgbWords(c, where);
        for (const f of ["window", "snapshot"])
            if (`${f}Fraction` in c) c[`${f}Pixels`] = pixelsOf(c, `${f}Fraction`, where);
        if ("pictureSlack" in c) t.number(c, "pictureSlack", where);
    });

    const start = t.record(v, "start", "");
    t.text(start, "axis", "start");
    const angleType = t.text(start, "angleType", "start");
    if (angleType !== "float" && angleType !== "double")
        t.fail("start.angleType", `is float or double, not ${angleType}`);
    const firstStep = t.number(start, "step", "start");
    const wrap = t.number(start, "wrap", "start");
    const stepAsStored = angleType === "float" ? Math.fround(firstStep) : firstStep;
    const steps = stepsOfATurn(firstStep, wrap, angleType);
    if (steps === 0) t.fail("start.step", `${firstStep} does not bring the angle past ${wrap} in ${mostSteps} steps`);
    v.firstStep = {degreesWords: degreesWords(stepAsStored), radians: Number(stepAsStored.toPrecision(5)),
                   stepsOfATurn: steps};

    const manual = t.record(v, "manual", "");
    for (const part of ["scene", "camera", "start", "window"]) {
        const lines = t.list(manual, part, "manual");
        lines.forEach((l, i) => typeof l === "string" || t.fail(`manual.${part}[${i}]`, "is not a string"));
    }

    const keys = t.record(v, "keys", "");
    const caseRule = t.text(keys, "case", "keys");
    if (caseRule !== "either" && caseRule !== "lower") t.fail("keys.case", `is either or lower, not ${caseRule}`);
    const caseWords = t.text(keys, "caseWords", "keys");
    v.eitherCase = caseRule === "either";
    v.caseCaption = caseRule === "either" ? `in ${caseWords}` : caseWords;
    t.list(keys, "manualIntro", "keys").forEach((l, i) =>
        typeof l === "string" || t.fail(`keys.manualIntro[${i}]`, "is not a string"));

    const table = t.list(keys, "table", "keys");
    if (table.length === 0) t.fail("keys.table", "is an empty list; it is a list of keys");
    let stop = "", go = "", previous;
    const rows = [];
    table.forEach((k, i) => {
        const where = `keys.table[${i}]`;
        if (kindOf(k) !== "a record") t.fail(where, "is not a record");
        const key = t.text(k, "key", where);
        if (key.length !== 1 || key < "!" || key > "~") t.fail(`${where}.key`, "is not one printable character");
        const words = t.text(k, "words", where);
        const does = t.text(k, "does", where);
        for (const field of ["step", "radius"]) {
            const c = change(t, k, field, where);
            k[`${field}Kind`] = c.kind;
            k[`${field}Value`] = c.value;
        }
        if (!("axis" in k)) k.axis = "";
        else t.text(k, "axis", where);
        k.ownWords = ownWords(words, key);
        k.manualLines = t.list(k, "manual", where).map((l, j) => manualLine(t, l, `${where}.manual[${j}]`));
        if (does === "stop" && stop === "") stop = key;
        if (does === "restart" && go === "") go = key;
        // Consecutive keys with the same words share a row.
        if (rows.length === 0 || words !== previous) rows.push({words, keys: []});
        rows[rows.length - 1].keys.push({key});
        previous = words;
    });
    // The restart key, or else the first that adds to the step.
    if (go === "") go = table.find((k) => k.stepKind === "a" && k.stepValue > 0)?.key ?? "";
    if ("stopKeys" in start) stop = t.text(start, "stopKeys", "start");
    if (stop === "") t.fail("keys.table", "no key stops the orbit, and start.stopKeys names none");
    if (go === "") t.fail("keys.table", "no key restarts the orbit or adds to its step");
    v.stopKeys = stop;
    v.goKey = go;
    table.forEach((k) => { k.manualEntry = manualEntry(k, v); });

    let keysLine = "";
    for (const row of rows) {
        const ks = row.keys.map((k) => k.key);
        row.id = ks.join("");
        row.keysSpaced = ks.join(" ");
        // The Windows read-me's column of nine.
        row.keysColumn = row.keysSpaced + " ".repeat(row.keysSpaced.length < 8 ? 9 - row.keysSpaced.length : 1);
        row.keysListed = ks.length === 1 ? ks[0] : `${ks.slice(0, -1).join(", ")} and ${ks[ks.length - 1]}`;
        keysLine += (keysLine ? "; " : "") + `${row.keysListed}: ${row.words}`;
    }
    v.rows = rows;
    v.keysLine = `${keysLine} (${caseWords}).`;
    settings(dir, name, v);
    return v;
}

// A count: a whole number from FROM to the largest int.
function count(t, record, name, where, from) {
    const n = t.number(record, name, where);
    if (!Number.isInteger(n) || n < from || n > 2147483647)
        t.fail(`${where}.${name}`, `is ${n}; it is a whole number from ${from} to 2147483647`);
    return n;
}

// Idle calls before the window's still picture (and the orbit's GIF and the
// pages, which start where it is taken) and before the picture the icon is
// cut from, unless the settings say otherwise.
const stillIdles = 60;

// What the program's settings (NAME/settings.json, where it has one) give the
// made files: the soak plan, typed as each phase begins, key by key ("soak":
// every key one printable character, typed so many times), and the views
// scripts/pictures takes ("pictures": stillIdles and iconIdles). A program
// without settings has no soak plan and the pictures' usual views.
function settings(dir, name, v) {
    const file = `${name}/settings.json`;
    const s = fs.existsSync(path.join(dir, file)) ? readTable(path.join(dir, file), file) : {};
    const t = new Table(file);
    if (kindOf(s) !== "a record") t.fail("", "is not a record");
    v.settingsFile = file;

    const pictures = "pictures" in s ? t.record(s, "pictures", "") : {};
    const still = "stillIdles" in pictures ? count(t, pictures, "stillIdles", "pictures", 1) : stillIdles;
    const icon = "iconIdles" in pictures ? count(t, pictures, "iconIdles", "pictures", 1) : still;
    v.pictureViews = {stillIdles: still, iconIdles: icon};

    if (!("soak" in s)) return;
    const soak = t.record(s, "soak", "");
    const phases = t.list(soak, "phases", "soak");
    if (phases.length === 0) t.fail("soak.phases", "is an empty list; it is a list of phases");
    const flag = (record, field, where) => {
        if (!(field in record)) return false;
        if (typeof record[field] !== "boolean") t.fail(`${where}.${field}`, "is not true or false");
        return record[field];
    };
    v.soakPlan = {
        warmUp: count(t, soak, "warmUp", "soak", 1),
        excursions: count(t, soak, "excursions", "soak", 1),
        checksTheJudgement: flag(soak, "checksTheJudgement", "soak"),
        phases: phases.map((p, i) => {
            const where = `soak.phases[${i}]`;
            if (kindOf(p) !== "a record") t.fail(where, "is not a record");
            const keys = t.list(p, "keys", where).map((k, j) => {
                const at = `${where}.keys[${j}]`;
                if (!Array.isArray(k) || k.length !== 2 || typeof k[0] !== "string" || typeof k[1] !== "number")
                    t.fail(at, "is not a key and how many times it is typed, [\"k\", N]");
                if (k[0].length !== 1 || k[0] < "!" || k[0] > "~") t.fail(`${at}[0]`, "is not one printable character");
                if (!Number.isInteger(k[1]) || k[1] < 1 || k[1] > 1000000)
                    t.fail(`${at}[1]`, `is ${k[1]}; a key is typed a whole number of times from 1 to 1000000`);
                return {key: k[0], times: k[1]};
            });
            return {what: t.text(p, "what", where), keys, steps: count(t, p, "steps", where, 1)};
        }),
    };
}

// A key's manual entry, its lines as manualLine makes them: the key's own
// words as a sentence, with what follows from its change (the speed it
// restores, how much faster it goes, the key that starts the orbit again,
// the radius it adds), then the table's own lines; a first line that begins
// with , ; or : goes on the same sentence.
function manualEntry(k, v) {
    let head = sentence(k.ownWords);
    const bold = [];
    if (k.does === "restart" && k.stepKind === "s")
        head += `: the first step, ${degreesWords(v.start.angleType === "float" ? Math.fround(k.stepValue) : k.stepValue)}`;
    else if (k.stepKind === "t")
        head += `: the orbit goes ${k.stepValue === 2 ? "twice" : k.stepValue === 0.5 ? "half" : `${k.stepValue} times`} as fast`;
    else if (k.does === "stop")
        bold.push("; ", v.goKey, " starts the orbit again");
    if (k.radiusKind === "a") head += ` (radius ${k.radiusValue > 0 ? "+" : ""}${k.radiusValue})`;
    const lines = k.manualLines.map((l) => l.segments.slice());
    const joins = lines.length > 0 && /^[,;:]/.test(lines[0][0].text);
    const first = [{text: head, bold: false}];
    if (bold.length) first.push({text: bold[0], bold: false}, {text: bold[1], bold: true}, {text: bold[2], bold: false});
    if (joins) first.push(...lines.shift());
    else first.push({text: ".", bold: false});
    // Adjacent plain segments as one.
    const merged = [];
    for (const s of first) {
        const last = merged[merged.length - 1];
        if (last && !last.bold && !s.bold) last.text += s.text;
        else merged.push({...s});
    }
    return [{segments: merged}, ...lines.map((segments) => ({segments}))];
}

// PROJECT_TABLE (viewers.json) and the table of each program it lists
// (NAME/facts.json beside it), with what follows from them.
function loadTables(projectTable) {
    const dir = path.dirname(projectTable);
    const file = path.basename(projectTable);
    const root = readTable(projectTable, file);
    const t = new Table(file);
    if (kindOf(root) !== "a record") t.fail("", "is not a record");
    for (const name of ["package", "version", "date", "summary", "maintainer"]) t.text(root, name, "");
    // Where the pages send a reader for the source, the README and the downloads.
    const home = t.record(root, "home", "");
    for (const name of ["source", "readme", "downloads"]) t.text(home, name, "home");
    const names = t.list(root, "programs", "");
    if (names.length === 0) t.fail("programs", "names no program");
    names.forEach((n, i) => {
        // A program's name is a folder's and a C++ name.
        if (typeof n !== "string" || !/^[a-z][a-z0-9_]*$/.test(n))
            t.fail(`programs[${i}]`, "is not a program's name (a lower-case letter, then letters, digits or _)");
        if (names.indexOf(n) !== i) t.fail(`programs[${i}]`, `names ${n} again`);  // a few names
    });
    const programs = names.map((n) => program(dir, n));
    // The site and the read-me are named after the windows' title.
    root.title = programs[0].title;
    // Each program's others, for its manual page's SEE ALSO.
    for (const p of programs) {
        p.others = names.filter((n) => n !== p.program);
        p.hasOthers = p.others.length > 0;
    }
    root.programNames = names;
    root.programs = programs;
    return root;
}

module.exports = {loadTables, ownWords, degreesWords, stepsOfATurn, TableError};
