// The generator of the made files (facts/): each format's escaping of
// hostile facts, the template language, what the model derives from a table
// (worked out by hand), and the tables it refuses, each with the file, the
// place and the status; what it leaves written when it stops.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {spawnSync} = require("node:child_process");

const root = path.resolve(__dirname, "../..");
const {escape, formatOfTemplate} = require(path.join(root, "facts/escape.cjs"));
const {render} = require(path.join(root, "facts/render.cjs"));
const {loadTables, ownWords, degreesWords, stepsOfATurn} = require(path.join(root, "facts/model.cjs"));
const here = "tests/facts/facts.test.cjs";

// The hostile facts: quotes, backslashes, <, &, a leading . or ', non-ASCII.
const quotes = "say \"hi\" it's";
const backslash = "a\\b";
const markup = "<b> & c";
const nonAscii = "café ±";
const minus = "radius -2, x-2";
const dollar = "$HOME; `ls`";
const newline = "one\ntwo";

test("every format writes hostile facts as they are meant", () => {
    // [format, value, expected], worked out by hand from the format's rules.
    const cases = [
        // C++: a whole string literal; octal for other than printable ASCII.
        ["cpp", quotes, String.raw`"say \"hi\" it's"`],
        ["cpp", backslash, String.raw`"a\\b"`],
        ["cpp", markup, String.raw`"<b> & c"`],
        ["cpp", nonAscii, String.raw`"caf\303\251 \302\261"`],
        ["cpp", newline, String.raw`"one\ntwo"`],
        ["cpp", dollar, String.raw`"$HOME; `+"`ls`"+`"`],
        ["cpp", "why??=", String.raw`"why\077\077="`],
        // roff: \e for a backslash, \- for a minus, \[uXXXX] for other than
        // ASCII, \& before a . or ' after a newline in the value.
        ["roff", backslash, String.raw`a\eb`],
        ["roff", nonAscii, String.raw`caf\[u00E9] \[u00B1]`],
        ["roff", minus, String.raw`radius \-2, x-2`],
        ["roff", "-3 and a-3", String.raw`\-3 and a-3`],
        ["roff", quotes, "say \"hi\" it's"],
        // HTML: the five characters that can end text or an attribute.
        ["html", quotes, "say &quot;hi&quot; it&#39;s"],
        ["html", markup, "&lt;b&gt; &amp; c"],
        ["html", nonAscii, nonAscii],
        ["html", backslash, backslash],
        // Shell: one single-quoted word.
        ["sh", quotes, String.raw`'say "hi" it'\''s'`],
        ["sh", dollar, "'$HOME; `ls`'"],
        ["sh", backslash, String.raw`'a\b'`],
        ["sh", nonAscii, `'${nonAscii}'`],
        // CMake: a quoted argument, no variable reference in it.
        ["cmake", quotes, String.raw`"say \"hi\" it's"`],
        ["cmake", dollar, String.raw`"\$HOME; `+"`ls`"+`"`],
        ["cmake", backslash, String.raw`"a\\b"`],
        // JSON: a string; UTF-8 as it is.
        ["json", quotes, String.raw`"say \"hi\" it's"`],
        ["json", backslash, String.raw`"a\\b"`],
        ["json", newline, String.raw`"one\ntwo"`],
        ["json", "bell\u0007", String.raw`"bell\u0007"`],
        ["json", nonAscii, `"${nonAscii}"`],
        // A desktop entry's string; a tab-separated field.
        ["desktop", backslash, String.raw`a\\b`],
        ["desktop", " lead", String.raw`\slead`],
        ["desktop", newline, String.raw`one\ntwo`],
        ["tsv", "a\tb\\c\nd", String.raw`a\tb\\c\nd`],
        // Plain text as it is.
        ["text", quotes + markup + backslash, quotes + markup + backslash],
    ];
    for (const [format, value, expected] of cases) {
        // roff's line-start mark is the made file's business (render below).
        const observed = escape(format, value).replace(/^\u0000/, "");
        assert.equal(observed, expected, `${format} of [${value}]: expected [${expected}], observed ` +
                     `[${observed}] (cases in ${here})`);
    }
});

test("roff: a value that begins a line with . or ' gets \\& before it, elsewhere not", () => {
    const rows = [
        ["{{v}}\n", {v: ".TH x"}, "\\&.TH x\n"],
        ["a {{v}}\n", {v: ".TH x"}, "a .TH x\n"],
        ["x\n{{v}}", {v: "'br"}, "x\n\\&'br"],
        ["{{e}}{{v}}", {e: "", v: ".b"}, "\\&.b"],
        [".TH {{v}}\n", {v: "a\n.b"}, ".TH a\n\\&.b\n"],
        ["{{#l}}\n{{.}}\n{{/l}}", {l: ["ok", ".no"]}, "ok\n\\&.no\n"],
    ];
    for (const [template, view, expected] of rows) {
        const observed = render(template, "t.1.in", "roff", view);
        assert.equal(observed, expected, `template [${template}]: expected [${expected}], observed [${observed}] (${here})`);
    }
});

test("the format is the template's name without .in", () => {
    const names = [["facts/viewer_facts_table.h.in", "cpp"], ["man/viewer.1.in", "roff"],
                   ["web/pages/index.html.in", "html"], ["x/NAME.snapshot.sh.in", "sh"],
                   ["p/package.cmake.in", "cmake"], ["p/viewer.desktop.in", "desktop"],
                   ["t/viewers.json.in", "json"], ["t/readme.tsv.in", "tsv"],
                   ["windows/README.txt.in", "text"], ["packaging/changelog.in", "text"]];
    for (const [template, format] of names)
        assert.equal(formatOfTemplate(template), format, `${template} (${here})`);
});

const view = {xs: [{k: "a"}, {k: "b"}, {k: "c"}], yes: true, no: false, empty: "", n: 0, rec: {inner: "i"},
              words: ["x", "y"], c: "'", b: "\\", one: 1, half: 0.5, tiny: 1e-2, id: "blockscene"};

test("sections repeat for lists, test truth and know a list's ends", () => {
    const rows = [
        ["{{#xs}}{{k}}{{/xs}}", "abc"],
        ["{{#xs}}{{k}}{{^@last}}, {{/@last}}{{/xs}}", "a, b, c"],
        ["{{#xs}}{{#@first}}[{{/@first}}{{k}}{{/xs}}", "[abc"],
        ["{{#words}}{{.}}{{^@last}} and {{/@last}}{{/words}}", "x and y"],
        ["{{#yes}}Y{{/yes}}{{#no}}N{{/no}}{{^no}}n{{/no}}{{^empty}}e{{/empty}}{{^missing}}m{{/missing}}", "Ynem"],
        ["{{#rec}}{{inner}}{{/rec}} {{rec.inner}}", "i i"],
        ["{{#xs}}{{yes}}{{/xs}}", "truetruetrue"],  // outer values from inside a list
        ["a\n{{#xs}}\n{{k}}\n{{/xs}}\nb\n", "a\na\nb\nc\nb\n"],  // section tags alone on a line take it
        ["{{! a note }}\nx{{! inline }}y\n", "xy\n"],
        ["{{c|char}} {{b|char}}", "'\\'' '\\\\'"],
        ["{{one|float}} {{half|float}} {{one|double}} {{tiny|double}}", "1.0f 0.5f 1.0 0.01"],
        ["{{id|name}}Keys {{one}} {{half}}", "blocksceneKeys 1 0.5"],
    ];
    for (const [template, expected] of rows) {
        const observed = render(template, "t.h.in", "text", view);
        assert.equal(observed, expected, `template [${template}]: expected [${expected}], observed [${observed}] (${here})`);
    }
});

test("a template's mistakes stop it with the template's file and line", () => {
    const rows = [
        ["a\n{{nothing}}", /^t\.in:2: no value "nothing"$/],
        ["{{#xs}}x", /^t\.in:1: Unclosed section "xs"/],
        ["{{#xs}}x{{/ys}}", /^t\.in:1: Unclosed section "xs"/],
        ["\n\n{{xs}}", /^t\.in:3: "xs" is a list or a record, not one value$/],
        ["{{c|name}}", /^t\.in:1: "'" is not a name of letters, digits and _$/],
        ["{{id|char}}", /^t\.in:1: "blockscene" is not one printable ASCII character$/],
        ["{{one|char}}", /^t\.in:1: no filter "char" for a number$/],
        ["{{{id}}}", /^t\.in:1: .* would write a value unescaped$/],
        ["{{#@last}}x{{/@last}}", /^t\.in:1: \{\{#@last\}\} outside a list$/],
    ];
    for (const [template, message] of rows)
        assert.throws(() => render(template, "t.in", "text", view), {message}, `template [${template}] (${here})`);
});

test("a key of a shared row says its own axis; angles read in degrees; a turn counts the program's own steps", () => {
    assert.equal(ownWords("orbit about that axis", "x"), "orbit about the x axis");
    assert.equal(ownWords("double the speed", "j"), "double the speed");
    // Half a degree is pi/360 = 0.0087266462599716...; blockscene's float of
    // 0.008726646 and beamscene's double both read as it.
    assert.equal(degreesWords(Math.fround(0.008726646)), "half a degree");
    assert.equal(degreesWords(0.01745329252), "one degree");
    assert.equal(degreesWords(0.25), "14.32 degrees");
    // 720 steps of half a degree come to 6.28318512 in a float, the nearest
    // sum to the wrap 6.2831853071794 (the 721st is 6.2919); the same in a
    // double. A step of one degree, 360; of 0.25, 25 (25 x 0.25 = 6.25).
    assert.equal(stepsOfATurn(0.008726646, 6.2831853071794, "float"), 720);
    assert.equal(stepsOfATurn(0.00872664625997139, 6.2831853071794, "double"), 720);
    assert.equal(stepsOfATurn(0.0174532924, 6.2831853071794, "float"), 360);
    assert.equal(stepsOfATurn(0.25, 6.2831853071794, "float"), 25);
    // A float angle that a step no longer moves never passes the wrap.
    assert.equal(stepsOfATurn(1e-9, 6.2831853071794, "float"), 0);
});

// A project of one program "x": its viewers.json and x/facts.json (and
// x/settings.json, where EDIT gives settings or their bytes), each changed
// by EDIT (the parsed tables, changed in place) or given as bytes.
function goodTables() {
    return {
        viewers: {package: "p", version: "1", date: "d", summary: "s", maintainer: "m",
                  home: {source: "https://s/", readme: "https://r/", downloads: "https://d/"}, programs: ["x"]},
        x: {program: "x", title: "T", keywords: ["k"], window: {width: 200, height: 100}, scene: "a scene",
            background: {words: "white", rgb: [1, 1, 1], windowFraction: 0.5},
            colours: [{name: "c", words: "cyan", rgb: [0, 0.8, 1], windowFraction: 0.006}],
            keys: {case: "either", caseWords: "either case", manualIntro: [],
                   table: [{key: "j", words: "faster", does: "step", step: {add: 0.5}, manual: []},
                           {key: "n", words: "stop", does: "stop", step: {set: 0}, manual: []},
                           {key: "x", words: "about that axis", does: "axis", axis: "x", manual: []},
                           {key: "y", words: "about that axis", does: "axis", axis: "y", manual: [", up y."]}]},
            start: {axis: "y", step: 0.5, angleType: "double", wrap: 6.2831853071794},
            manual: {scene: ["s"], camera: ["c"], start: [], window: []}},
    };
}

function project(edit = () => {}, raw = {}) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "facts-test-"));
    const t = goodTables();
    edit(t);
    fs.mkdirSync(path.join(dir, "x"));
    fs.writeFileSync(path.join(dir, "viewers.json"), raw.viewers ?? JSON.stringify(t.viewers));
    fs.writeFileSync(path.join(dir, "x", "facts.json"), raw.x ?? JSON.stringify(t.x));
    if (t.settings !== undefined || t.settingsBytes !== undefined)
        fs.writeFileSync(path.join(dir, "x", "settings.json"), t.settingsBytes ?? JSON.stringify(t.settings));
    return dir;
}

test("the model derives the stop and go keys, the rows, the counts and the manual's entries", () => {
    const dir = project();
    try {
        const tables = loadTables(path.join(dir, "viewers.json"));
        const x = tables.programs[0];
        assert.equal(x.stopKeys, "n");
        assert.equal(x.goKey, "j");  // no restart key: the first that adds to the step
        assert.equal(x.keysLine, "j: faster; n: stop; x and y: about that axis (either case).");
        assert.deepEqual(x.rows.map((r) => [r.keysSpaced, r.id, r.keysColumn]),
                         [["j", "j", "j        "], ["n", "n", "n        "], ["x y", "xy", "x y      "]]);
        // 0.006 of 200 x 100, and half of it for the background.
        assert.equal(x.colours[0].windowPixels, 120);
        assert.equal(x.background.windowPixels, 10000);
        assert.equal(tables.title, "T");
        // The entry opens with the key's own words and what follows from its change.
        const entry = (k) => x.keys.table.find((r) => r.key === k).manualEntry
            .map((l) => l.segments.map((s) => (s.bold ? `*${s.text}*` : s.text)).join(""));
        assert.deepEqual(entry("n"), ["Stop; *j* starts the orbit again."]);
        assert.deepEqual(entry("y"), ["About the y axis, up y."]);
        assert.deepEqual(entry("j"), ["Faster."]);
        // 0.5 rad is 28.65 degrees; 13 steps of 0.5 come to 6.5, nearer the wrap than 12's 6.
        assert.deepEqual(x.firstStep, {degreesWords: "28.65 degrees", radians: 0.5, stepsOfATurn: 13});
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
});

test("the settings give the soak plan key by key, and the pictures' views or the usual ones", () => {
    // [what, settings (undefined: no file), expected views, expected plan]
    const plan = {warmUp: 10, excursions: 2, phases: [
        {what: "still", keys: [], steps: 5},
        {what: "faster", keys: [["j", 3], ["'", 1]], steps: 7, why: "a note the plan does not carry"}]};
    const rows = [
        ["no settings", undefined, {stillIdles: 60, iconIdles: 60}, undefined],
        ["no pictures, no soak", {about: "a"}, {stillIdles: 60, iconIdles: 60}, undefined],
        ["a still of its own, the icon from it", {pictures: {stillIdles: 30}}, {stillIdles: 30, iconIdles: 30}, undefined],
        ["an icon of its own", {pictures: {iconIdles: 90, courses: []}}, {stillIdles: 60, iconIdles: 90}, undefined],
        ["a soak plan", {soak: plan}, {stillIdles: 60, iconIdles: 60},
         {warmUp: 10, excursions: 2, checksTheJudgement: false, phases: [
             {what: "still", keys: [], steps: 5},
             {what: "faster", keys: [{key: "j", times: 3}, {key: "'", times: 1}], steps: 7}]}],
        ["a plan that checks the judgement", {soak: {...plan, checksTheJudgement: true}}, {stillIdles: 60, iconIdles: 60},
         {warmUp: 10, excursions: 2, checksTheJudgement: true, phases: [
             {what: "still", keys: [], steps: 5},
             {what: "faster", keys: [{key: "j", times: 3}, {key: "'", times: 1}], steps: 7}]}],
    ];
    for (const [what, settings, views, soak] of rows) {
        const dir = project((t) => { t.settings = settings; });
        try {
            const x = loadTables(path.join(dir, "viewers.json")).programs[0];
            assert.deepEqual(x.pictureViews, views, `${what}: the pictures' views (${here})`);
            assert.deepEqual(x.soakPlan, soak, `${what}: the soak plan (${here})`);
            assert.equal(x.settingsFile, "x/settings.json", `${what} (${here})`);
        } finally {
            fs.rmSync(dir, {recursive: true, force: true});
        }
    }
});

const make = path.join(root, "facts/make.cjs");
function runMake(dir, into) {
    return spawnSync(process.execPath, [make, "--table", path.join(dir, "viewers.json"), "--into", into],
                     {encoding: "utf8"});
}

test("a table it cannot use stops it with the file, the place and status 1, and nothing is written", () => {
    const nested = "[".repeat(100000) + "]".repeat(100000);
    // [what, edit of the tables or raw bytes, the message]
    const rows = [
        ["no background", (t) => delete t.x.background, "x/facts.json: background: is missing; it is a record"],
        ["no colours", (t) => delete t.x.colours, "x/facts.json: colours: is missing; it is a list"],
        ["no keys", (t) => delete t.x.keys, "x/facts.json: keys: is missing; it is a record"],
        ["no keys.table", (t) => delete t.x.keys.table, "x/facts.json: keys.table: is missing; it is a list"],
        ["no title", (t) => delete t.x.title, "x/facts.json: title: is missing; it is a string"],
        ["no window", (t) => delete t.x.window, "x/facts.json: window: is missing; it is a record"],
        ["no start", (t) => delete t.x.start, "x/facts.json: start: is missing; it is a record"],
        ["no manual", (t) => delete t.x.manual, "x/facts.json: manual: is missing; it is a record"],
        ["no scene", (t) => delete t.x.scene, "x/facts.json: scene: is missing; it is a string"],
        ["a colour's words", (t) => delete t.x.colours[0].words, "x/facts.json: colours[0].words: is missing; it is a string"],
        ["a key's words", (t) => { t.x.keys.table[2].words = 3; }, "x/facts.json: keys.table[2].words: is not a string"],
        ["a background of a string", (t) => { t.x.background = "white"; }, "x/facts.json: background: is not a record"],
        ["no summary", (t) => delete t.viewers.summary, "viewers.json: summary: is missing; it is a string"],
        ["no home", (t) => delete t.viewers.home, "viewers.json: home: is missing; it is a record"],
        ["no readme's address", (t) => delete t.viewers.home.readme, "viewers.json: home.readme: is missing; it is a string"],
        ["no programs", (t) => { t.viewers.programs = []; }, "viewers.json: programs: names no program"],
        ["a program's name as a path", (t) => { t.viewers.programs = ["../x"]; },
         "viewers.json: programs[0]: is not a program's name (a lower-case letter, then letters, digits or _)"],
        ["a width of 1e999", null, "x/facts.json: window.width: is a number too large for a double",
         (t) => JSON.stringify(t.x).replace('"width":200', '"width":1e999')],
        ["a width of -640", (t) => { t.x.window.width = -640; },
         "x/facts.json: window.width: is -640; a size is a whole number of pixels from 1 to 2147483647"],
        ["a height of 640.5", (t) => { t.x.window.height = 640.5; },
         "x/facts.json: window.height: is 640.5; a size is a whole number of pixels from 1 to 2147483647"],
        ["a height of 0", (t) => { t.x.window.height = 0; },
         "x/facts.json: window.height: is 0; a size is a whole number of pixels from 1 to 2147483647"],
        ["a NUL in a key's words", (t) => { t.x.keys.table[1].words = "st\u0000op"; },
         "x/facts.json: keys.table[1].words: holds a NUL character (\\u0000)"],
        ["a NUL in the title", (t) => { t.x.title = "\u0000"; }, "x/facts.json: title: holds a NUL character (\\u0000)"],
        ["half a surrogate pair", null, "x/facts.json: scene: holds half of a UTF-16 surrogate pair",
         (t) => JSON.stringify(t.x).replace('"a scene"', '"a \\ud800 scene"')],
        ["invalid UTF-8", null, "x/facts.json: byte 25: is not UTF-8",
         (t) => Buffer.concat([Buffer.from(JSON.stringify(t.x).slice(0, 25)), Buffer.from([0xc3, 0x28]),
                               Buffer.from(JSON.stringify(t.x).slice(27))])],
        ["100 000 nested brackets", null, `x/facts.json: ${"[0]".repeat(16)}: nests deeper than 16 levels`,
         () => nested],
        ["nesting in a member", null, `x/facts.json: scene${"[0]".repeat(15)}: nests deeper than 16 levels`,
         (t) => JSON.stringify(t.x).replace('"a scene"', nested)],
        ["not JSON", null, "x/facts.json: line 2, column 2: is not JSON: ", () => "{\n}x"],
        ["a fraction of 2", (t) => { t.x.colours[0].windowFraction = 2; },
         "x/facts.json: colours[0].windowFraction: is not a fraction from 0 to 1"],
        ["no stop key", (t) => { t.x.keys.table[1].does = "step"; },
         "x/facts.json: keys.table: no key stops the orbit, and start.stopKeys names none"],
        ["an angle type of int", (t) => { t.x.start.angleType = "int"; },
         "x/facts.json: start.angleType: is float or double, not int"],
        ["a step that never turns", (t) => { t.x.start.step = 0; },
         "x/facts.json: start.step: 0 does not bring the angle past 6.2831853071794 in 1000000 steps"],
        ["settings of a list", (t) => { t.settings = []; }, "x/settings.json: is not a record"],
        ["settings not JSON", (t) => { t.settingsBytes = "{x"; }, "x/settings.json: line 1, column 2: is not JSON: "],
        ["a still at 0 idle calls", (t) => { t.settings = {pictures: {stillIdles: 0}}; },
         "x/settings.json: pictures.stillIdles: is 0; it is a whole number from 1 to 2147483647"],
        ["an icon at 2.5 idle calls", (t) => { t.settings = {pictures: {iconIdles: 2.5}}; },
         "x/settings.json: pictures.iconIdles: is 2.5; it is a whole number from 1 to 2147483647"],
        ["a soak of no phases", (t) => { t.settings = {soak: {warmUp: 1, excursions: 1, phases: []}}; },
         "x/settings.json: soak.phases: is an empty list; it is a list of phases"],
        ["a soak without a warm-up", (t) => { t.settings = {soak: {excursions: 1, phases: [{what: "w", keys: [], steps: 1}]}}; },
         "x/settings.json: soak.warmUp: is missing; it is a number"],
        ["a soak key of two characters", (t) => {
            t.settings = {soak: {warmUp: 1, excursions: 1, phases: [{what: "w", keys: [["jj", 2]], steps: 1}]}};
        }, "x/settings.json: soak.phases[0].keys[0][0]: is not one printable character"],
        ["a soak key typed no times", (t) => {
            t.settings = {soak: {warmUp: 1, excursions: 1, phases: [{what: "w", keys: [["j", 0]], steps: 1}]}};
        }, "x/settings.json: soak.phases[0].keys[0][1]: is 0; a key is typed a whole number of times from 1 to 1000000"],
        ["a soak key as a string", (t) => {
            t.settings = {soak: {warmUp: 1, excursions: 1, phases: [{what: "w", keys: ["j"], steps: 1}]}};
        }, "x/settings.json: soak.phases[0].keys[0]: is not a key and how many times it is typed, [\"k\", N]"],
        ["a soak's judgement of yes", (t) => {
            t.settings = {soak: {warmUp: 1, excursions: 1, checksTheJudgement: "yes", phases: [{what: "w", keys: [], steps: 1}]}};
        }, "x/settings.json: soak.checksTheJudgement: is not true or false"],
    ];
    for (const [what, edit, message, raw] of rows) {
        const dir = project(edit ?? undefined, raw ? {x: raw(goodTables())} : {});
        const into = path.join(dir, "made");
        fs.mkdirSync(into);
        const kept = path.join(into, "readme.tsv");
        fs.writeFileSync(kept, "as it was\n");
        try {
            const r = runMake(dir, into);
            const said = r.stderr.trim();
            assert.equal(r.status, 1, `${what}: expected status 1, observed ${r.status} (${said}) (${here})`);
            assert.ok(said.startsWith(`make.cjs: ${message}`) && !said.includes("\n    at "),
                      `${what}: expected [make.cjs: ${message}], observed [${said}] (${here})`);
            assert.deepEqual(fs.readdirSync(into), ["readme.tsv"], `${what}: files were written (${here})`);
            assert.equal(fs.readFileSync(kept, "utf8"), "as it was\n", `${what}: a made file changed (${here})`);
        } finally {
            fs.rmSync(dir, {recursive: true, force: true});
        }
    }
});

// A copy of the generator, its templates and mustache, with the tables of
// project(): a tree of its own for make.cjs's project files.
function generatorTree() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "facts-tree-"));
    const {madeFiles} = require(path.join(root, "facts/made.cjs"));
    const files = madeFiles(["x"], false);
    for (const f of [...new Set(files.map((m) => m.template))].concat(
        ["facts/make.cjs", "facts/model.cjs", "facts/render.cjs", "facts/escape.cjs", "facts/made.cjs"])) {
        fs.mkdirSync(path.dirname(path.join(dir, f)), {recursive: true});
        fs.copyFileSync(path.join(root, f), path.join(dir, f));
    }
    const mustache = path.dirname(require.resolve("mustache/package.json",
        {paths: [path.join(root, "build-facts"), path.join(root, "facts")]}));
    fs.mkdirSync(path.join(dir, "build-facts/node_modules"), {recursive: true});
    fs.symlinkSync(mustache, path.join(dir, "build-facts/node_modules/mustache"));
    const tables = project();
    fs.cpSync(tables, dir, {recursive: true});
    fs.rmSync(tables, {recursive: true, force: true});
    return {dir, files};
}

test("the check names each stale or left-over made file and scripts/facts, and writes nothing", () => {
    const {dir} = generatorTree();
    try {
        const run = (...args) => spawnSync(process.execPath, [path.join(dir, "facts/make.cjs"), ...args], {encoding: "utf8"});
        assert.equal(run("--check").status, 1, `with nothing made yet the check passed (${here})`);
        assert.equal(run().status, 0);
        const fresh = run("--check");
        assert.equal(fresh.status, 0, `expected status 0 once made, observed ${fresh.status}: ${fresh.stderr} (${here})`);
        fs.appendFileSync(path.join(dir, "x/made/x.1"), ".\\\" edited by hand\n");
        fs.writeFileSync(path.join(dir, "made/old.txt"), "");
        const stale = run("--check");
        assert.equal(stale.status, 1, here);
        const expected = ["x/made/x.1 is not what man/viewer.1.in makes from the tables: run scripts/facts and commit what it writes",
                          "made/old.txt is made from no template now (facts/made.cjs): remove it"];
        assert.deepEqual(stale.stderr.trim().split("\n"), expected, here);
        assert.match(fs.readFileSync(path.join(dir, "x/made/x.1"), "utf8"), /edited by hand/, `the check wrote (${here})`);
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
});

test("a template that fails leaves every made file as it was, and no .part", () => {
    // The last template broken.
    const {dir, files} = generatorTree();
    try {
        const last = files[files.length - 1].template;
        fs.appendFileSync(path.join(dir, last), "{{no such value}}\n");
        const r = spawnSync(process.execPath, [path.join(dir, "facts/make.cjs")], {encoding: "utf8"});
        assert.equal(r.status, 1, `expected status 1, observed ${r.status}: ${r.stderr} (${here})`);
        assert.match(r.stderr, new RegExp(`${last.replaceAll(".", "\\.")}:\\d+: no value "no such value"`));
        const written = files.filter((f) => fs.existsSync(path.join(dir, f.made))).map((f) => f.made);
        assert.deepEqual(written, [], `expected no made file, observed ${written.join(", ")} (${here})`);
        const parts = fs.readdirSync(dir, {recursive: true}).filter((f) => f.endsWith(".part"));
        assert.deepEqual(parts, [], `a .part was left (${here})`);
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
});

test("a file that cannot be written is named, and leaves no .part beside it", () => {
    const dir = project();
    const into = path.join(dir, "made");
    try {
        // A folder where the file goes: the rename over it fails.
        fs.mkdirSync(path.join(into, "changelog"), {recursive: true});
        const r = runMake(dir, into);
        assert.equal(r.status, 1, `expected status 1, observed ${r.status}: ${r.stderr} (${here})`);
        assert.match(r.stderr, /changelog: cannot be written \(E[A-Z]+\)/, here);
        assert.deepEqual(fs.readdirSync(into).filter((f) => f.endsWith(".part")), [], `a .part was left (${here})`);
    } finally {
        fs.rmSync(dir, {recursive: true, force: true});
    }
});

test("the generator's time grows in proportion to the table", () => {
    // CPU time of one load and render of every template, for a table of N
    // colours and keys and one of 8N: in proportion, 8 times; a cost that
    // grew with the square would be 64 times.
    const {madeFiles} = require(path.join(root, "facts/made.cjs"));
    const cost = (n) => {
        const dir = project((t) => {
            t.x.colours = Array.from({length: n}, (_, i) => ({name: `c${i}`, words: `colour ${i}`, rgb: [0, 0, 1],
                                                               windowFraction: 0.001}));
            t.x.keys.table = t.x.keys.table.concat(Array.from({length: n}, (_, i) =>
                ({key: "q", words: `words ${i}`, does: "eye", radius: {add: i}, manual: [`line ${i}`]})));
        });
        try {
            let best = Infinity;
            for (let run = 0; run < 2; ++run) {
                const before = process.cpuUsage();
                const tables = loadTables(path.join(dir, "viewers.json"));
                for (const f of madeFiles(["x"], true)) {
                    const text = fs.readFileSync(path.join(root, f.template), "utf8");
                    render(text, f.template, formatOfTemplate(f.template),
                           f.program ? {...tables, ...tables.programs[0]} : tables);
                }
                const used = process.cpuUsage(before);
                best = Math.min(best, used.user + used.system);
            }
            return best;
        } finally {
            fs.rmSync(dir, {recursive: true, force: true});
        }
    };
    cost(200);  // warmed up
    const small = cost(500), large = cost(4000);
    assert.ok(large / small < 24, `8 times the table took ${(large / small).toFixed(1)} times the CPU time ` +
              `(${small} and ${large} µs); expected about 8, at most 24 (${here})`);
});
