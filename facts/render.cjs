// A template written against the tables: Mustache (the npm package, pinned
// in facts/package-lock.json) reads it and walks its sections; here only how
// each value is written: escaped for the made file's format, through a
// filter ({{x|char}}), and a name with no value stopping the run with the
// template's line. {{#@first}} and {{#@last}} are true at a list's ends.
"use strict";
const path = require("node:path");
const {TemplateError, written, finish} = require("./escape.cjs");

// Mustache is installed by scripts/facts into build-facts/node_modules (or
// found beside this folder, as npm would install it here).
function loadMustache() {
    const root = path.resolve(__dirname, "..");
    try {
        return require(require.resolve("mustache", {paths: [path.join(root, "build-facts"), __dirname]}));
    } catch {
        const error = new Error("the npm package mustache is not installed: scripts/facts --install puts it in " +
                                "build-facts/ (facts/package-lock.json pins its version)");
        error.missingMustache = true;
        throw error;
    }
}
const Mustache = loadMustache();

const lineOf = (text, at) => text.slice(0, at).split("\n").length;

// The view with each list's items told where they stand: an item that is a
// record gets @first and @last, and a string or number is boxed to carry them.
function withPositions(value) {
    if (Array.isArray(value))
        return value.map((item, i) => {
            const v = withPositions(item);
            const boxed = typeof v === "string" ? new String(v) : typeof v === "number" ? new Number(v) : v;
            if (boxed !== null && typeof boxed === "object" && !Array.isArray(boxed)) {
                Object.defineProperty(boxed, "@first", {value: i === 0});
                Object.defineProperty(boxed, "@last", {value: i === value.length - 1});
            }
            return boxed;
        });
    if (value !== null && typeof value === "object") {
        const out = {};
        for (const [k, v] of Object.entries(value)) out[k] = withPositions(v);
        return out;
    }
    return value;
}

// The boxed item as the value it boxes.
const unboxed = (v) => (v instanceof String || v instanceof Number ? v.valueOf() : v);

class Writer extends Mustache.Writer {
    constructor(text, file, format) {
        super();
        this.text = text;
        this.file = file;
        this.format = format;
    }

    escapedValue(token, context) {
        // Worked out only for a message, so a value costs no scan of the template.
        const where = {toString: () => `${this.file}:${lineOf(this.text, token[2])}`};
        const bar = token[1].indexOf("|");
        const name = bar < 0 ? token[1] : token[1].slice(0, bar);
        const filter = bar < 0 ? "" : token[1].slice(bar + 1);
        const value = unboxed(context.lookup(name));
        if (value === undefined || value === null) throw new TemplateError(`${where}: no value "${name}"`);
        if (typeof value === "object")
            throw new TemplateError(`${where}: "${name}" is a list or a record, not one value`);
        return written(this.format, value, filter, where);
    }

    unescapedValue(token) {
        throw new TemplateError(`${this.file}:${lineOf(this.text, token[2])}: ` +
                                `{{{${token[1]}}}} or {{&${token[1]}}} would write a value unescaped`);
    }

    renderSection(token, context, partials, original, config) {
        this.outsideList(token, context);
        return super.renderSection(token, context, partials, original, config);
    }

    renderInverted(token, context, partials, original, config) {
        this.outsideList(token, context);
        return super.renderInverted(token, context, partials, original, config);
    }

    outsideList(token, context) {
        if ((token[1] === "@first" || token[1] === "@last") && context.lookup(token[1]) === undefined)
            throw new TemplateError(`${this.file}:${lineOf(this.text, token[2])}: {{#${token[1]}}} outside a list`);
    }
}

// TEXT, the template read from FILE (named in errors), written for FORMAT
// with the values of VIEW.
function render(text, file, format, view) {
    const writer = new Writer(text, file, format);
    let tokens;
    try {
        tokens = writer.parse(text);
    } catch (e) {
        // Mustache's own words, with the place it gives as the template's line.
        const at = /at (\d+)$/.exec(e.message);
        throw new TemplateError(`${file}:${at ? lineOf(text, Number(at[1])) : 1}: ${e.message}`);
    }
    const context = new Mustache.Context(withPositions(view));
    return finish(format, writer.renderTokens(tokens, context, undefined, text, undefined));
}

module.exports = {render, TemplateError};
