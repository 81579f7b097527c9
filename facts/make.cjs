// Makes every file made from the tables (facts/made.cjs lists them), each
// from its template, reading the tables once; writes a file only when its
// bytes change, and none until all are made. scripts/facts runs it.
// usage: node facts/make.cjs [--check] [[--table VIEWERS_JSON] --into DIR]
//   --check  writes nothing; names each made file that is not what the
//            tables make, or that no template makes, and ends 1 if one is
//   --into   the files written flat into DIR instead, from the project's
//            table or from --table's (the tests' hostile one)
"use strict";
const fs = require("node:fs");
const path = require("node:path");

const usage = "usage: node facts/make.cjs [--check] [[--table VIEWERS_JSON] --into DIR]";
const root = path.resolve(__dirname, "..");

function say(line) { process.stderr.write(`${line}\n`); }

function parseArguments(argv) {
    const args = {check: false, table: path.join(root, "viewers.json"), into: null};
    for (let i = 0; i < argv.length; ++i) {
        const a = argv[i];
        if (a === "--help" || a === "-h") { process.stdout.write(`${usage}\n`); process.exit(0); }
        else if (a === "--check") args.check = true;
        else if ((a === "--table" || a === "--into") && i + 1 < argv.length) args[a.slice(2)] = path.resolve(argv[++i]);
        else { say(`make.cjs: ${JSON.stringify(a)} is not an option here\n${usage}`); process.exit(2); }
    }
    if (args.into === null && args.table !== path.join(root, "viewers.json")) {
        say(`make.cjs: another table's files go --into a folder of their own\n${usage}`);
        process.exit(2);
    }
    return args;
}

// A file's bytes, or null when there is none.
function bytesOf(file) {
    try {
        return fs.readFileSync(file);
    } catch (e) {
        if (e.code === "ENOENT" || e.code === "EISDIR") return null;  // to be written, or named when it cannot
        throw e;
    }
}

// Written beside it and renamed over it, so no reader sees half a file.
function writeAtomically(file, bytes) {
    fs.mkdirSync(path.dirname(file), {recursive: true});
    const part = path.join(path.dirname(file), `.${path.basename(file)}.${process.pid}.part`);
    try {
        fs.writeFileSync(part, bytes);
        fs.renameSync(part, file);
    } catch (e) {
        fs.rmSync(part, {force: true});
        throw new Error(`${path.relative(root, file) || file}: cannot be written (${e.code || e.message})`);
    }
}

// The files in made/ and each NAME/made/ that are not among FILES.
function leftOver(files, programs) {
    const wanted = new Set(files);
    return [path.join(root, "made"), ...programs.map((p) => path.join(root, p, "made"))]
        .filter((dir) => fs.existsSync(dir))
        .flatMap((dir) => fs.readdirSync(dir).map((name) => path.join(dir, name)))
        .filter((file) => !wanted.has(file));
}

function main() {
    const args = parseArguments(process.argv.slice(2));
    const {loadTables} = require("./model.cjs");
    const {render} = require("./render.cjs");
    const {formatOfTemplate} = require("./escape.cjs");
    const {madeFiles} = require("./made.cjs");

    const tables = loadTables(args.table);
    const base = args.into ?? root;
    const programs = new Map(tables.programs.map((p) => [p.program, p]));
    // Every file made in memory first: a template that fails leaves all as they were.
    const made = madeFiles(tables.programNames, args.into !== null).map((f) => {
        const templateFile = path.join(root, f.template);
        const text = fs.readFileSync(templateFile, "utf8");
        const view = f.program ? {...tables, ...programs.get(f.program)} : tables;
        return {file: path.join(base, f.made), template: f.template, bytes: Buffer.from(render(text, f.template, formatOfTemplate(f.template), view))};
    });
    const changed = made.filter((m) => { const old = bytesOf(m.file); return !old || !old.equals(m.bytes); });
    if (args.check) {
        for (const m of changed)
            say(`${path.relative(root, m.file)} is not what ${m.template} makes from the tables: ` +
                "run scripts/facts and commit what it writes");
        const left = args.into === null ? leftOver(made.map((m) => m.file), tables.programNames) : [];
        for (const file of left)
            say(`${path.relative(root, file)} is made from no template now (facts/made.cjs): remove it`);
        return changed.length || left.length ? 1 : 0;
    }
    for (const m of changed) {
        writeAtomically(m.file, m.bytes);
        if (args.into === null) process.stdout.write(`wrote ${path.relative(root, m.file)}\n`);
    }
    return 0;
}

try {
    process.exitCode = main();
} catch (e) {
    say(`make.cjs: ${e.message}`);
    process.exitCode = e.missingMustache ? 3 : 1;
}
