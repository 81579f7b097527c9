// How a value is written in each format of the made files, and the filters
// that write a C++ literal ({{x|char}}, {{x|name}}, {{x|float}}, {{x|double}}).
"use strict";

class TemplateError extends Error {}

// The format of the file a template makes, from its name (NAME.EXT.in).
const formats = [[".h", "cpp"], [".html", "html"], [".1", "roff"], [".sh", "sh"], [".cmake", "cmake"],
                 [".desktop", "desktop"], [".json", "json"], [".tsv", "tsv"]];
function formatOfTemplate(templatePath) {
    const name = templatePath.slice(templatePath.lastIndexOf("/") + 1).replace(/\.in$/, "");
    const found = formats.find(([ext]) => name.endsWith(ext));
    return found ? found[1] : "text";
}

function cppString(s) {
    let out = "\"";
    for (const byte of Buffer.from(s, "utf8")) {
        const c = String.fromCharCode(byte);
        if (c === "\"" || c === "\\") out += "\\" + c;
        else if (c === "\n") out += "\\n";
        // Octal takes at most three digits, so the next character cannot join
        // it (as it could a \x escape); '?' keeps trigraphs out.
        else if (byte < 0x20 || byte >= 0x7f || c === "?") out += "\\" + byte.toString(8).padStart(3, "0");
        else out += c;
    }
    return out + "\"";
}

function jsonString(s) {
    let out = "\"";
    for (const c of s) {
        const code = c.codePointAt(0);
        if (c === "\"" || c === "\\") out += "\\" + c;
        else if (c === "\n") out += "\\n";
        else if (c === "\t") out += "\\t";
        else if (code < 0x20 || code === 0x7f) out += "\\u" + code.toString(16).padStart(4, "0");
        else out += c;  // UTF-8 as it is: JSON is Unicode text
    }
    return out + "\"";
}

const shellWord = (s) => "'" + s.replaceAll("'", "'\\''") + "'";

function cmakeString(s) {
    let out = "\"";
    for (const c of s) {
        if (c === "\"" || c === "\\" || c === "$") out += "\\" + c;
        else if (c === "\n") out += "\\n";
        else out += c;
    }
    return out + "\"";
}

const htmlEntities = {"&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;"};
const html = (s) => s.replace(/[&<>"']/g, (c) => htmlEntities[c]);

// roff text: a backslash is \e; a '.' or '\'' that begins a line would be a
// request, so \& goes before it; a '-' before a digit and after no letter or
// digit is a minus sign (\-), other hyphens stay hyphens; other than ASCII is
// \[uXXXX], which needs no input encoding. Whether the value itself begins a
// line is known only once the file is written: lineStart marks it (see
// roffLineStarts).
const lineStart = "\u0000";
function roff(s) {
    let out = "";
    const chars = [...s];
    for (let i = 0; i < chars.length; ++i) {
        const c = chars[i];
        if ((c === "." || c === "'") && i > 0 && chars[i - 1] === "\n") out += "\\&";
        if (c === "\\") out += "\\e";
        else if (c === "-" && /[0-9]/.test(chars[i + 1] ?? "") && (i === 0 || !/[A-Za-z0-9]/.test(chars[i - 1])))
            out += "\\-";
        else if (c.codePointAt(0) >= 0x80) out += "\\[u" + c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0") + "]";
        else out += c;
    }
    return out === "" ? "" : lineStart + out;
}
// The written roff file: a value that begins a line with '.' or '\'' gets \&
// before it, and the marks go. (A table's text holds no NUL: the model
// refuses it.)
const roffLineStarts = (text) =>
    text.replace(/(^|\n)\u0000(?=[.'])/g, "$1\\&").replaceAll(lineStart, "");

// Tab-separated: a tab, a newline or a backslash in a field as \t, \n, \\.
const tsv = (s) => s.replace(/[\t\n\\]/g, (c) => ({"\t": "\\t", "\n": "\\n", "\\": "\\\\"})[c]);

// A desktop entry's string: \\ \n \t \r, and \s for a leading space.
const desktop = (s) =>
    s.replace(/[\\\n\t\r]/g, (c) => ({"\\": "\\\\", "\n": "\\n", "\t": "\\t", "\r": "\\r"})[c])
        .replace(/^ /, "\\s");

const escapers = {text: (s) => s, tsv, html, roff, cpp: cppString, sh: shellWord, cmake: cmakeString,
                  desktop, json: jsonString};

// A string value as it is written in FORMAT: a whole literal in C++, shell,
// CMake and JSON (quotes included), escaped text in the others.
const escape = (format, value) => escapers[format](value);

// The whole made file, once every value is in it.
const finish = (format, text) => (format === "roff" ? roffLineStarts(text) : text);

// A number as JavaScript writes it back: the shortest text that reads as the
// same double.
const numberText = (n) => String(n);

// A number as a C++ floating literal: 1 is 1.0, and float adds f.
function floating(n, isFloat) {
    let out = numberText(n);
    if (!/[.eE]/.test(out)) out += ".0";
    return isFloat ? out + "f" : out;
}

function charLiteral(s, where) {
    if (s.length !== 1 || s < " " || s > "~")
        throw new TemplateError(`${where}: ${JSON.stringify(s)} is not one printable ASCII character`);
    return s === "'" || s === "\\" ? `'\\${s}'` : `'${s}'`;
}

// A name written as it is, as in a C++ or shell identifier.
function identifier(s, where) {
    if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(s))
        throw new TemplateError(`${where}: ${JSON.stringify(s)} is not a name of letters, digits and _`);
    return s;
}

// VALUE (a string, number or boolean) written with FILTER ("" for none).
function written(format, value, filter, where) {
    if (typeof value === "string") {
        if (filter === "char") return charLiteral(value, where);
        if (filter === "name") return identifier(value, where);
        if (filter === "") return escape(format, value);
        throw new TemplateError(`${where}: the filter "${filter}" is for numbers`);
    }
    if (typeof value === "number") {
        if (filter === "float" || filter === "double") return floating(value, filter === "float");
        if (filter === "") return numberText(value);
        throw new TemplateError(`${where}: no filter "${filter}" for a number`);
    }
    if (typeof value === "boolean" && filter === "") return value ? "true" : "false";
    throw new TemplateError(`${where}: no filter "${filter}" for true or false`);
}

module.exports = {TemplateError, formatOfTemplate, escape, finish, written, numberText};
