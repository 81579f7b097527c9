// Writes the compressed copies web/server/serve.cjs (or a static host that can)
// sends a browser that takes them: NAME.gz (gzip, no name or time in it)
// and NAME.br (Brotli) beside each page, script, style and WebAssembly
// module of the site, where they are smaller; old copies are removed
// first. The same bytes from the same files on every run. scripts/web runs
// it before it packs the site.
// usage: node web/server/compress-site.cjs SITE
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const zlib = require("node:zlib");

const compressed = [".html", ".js", ".css", ".wasm", ".svg", ".json"];
// gzip's and Brotli's best, once per build; Brotli told the file's size
// and whether it is text.
const codings = {
    ".gz": (bytes) => zlib.gzipSync(bytes, {level: 9}),
    ".br": (bytes, text) => zlib.brotliCompressSync(bytes, {params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
        [zlib.constants.BROTLI_PARAM_MODE]: text ? zlib.constants.BROTLI_MODE_TEXT : zlib.constants.BROTLI_MODE_GENERIC,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    }}),
};

const filesOf = (dir) => fs.readdirSync(dir, {withFileTypes: true}).sort((a, b) => (a.name < b.name ? -1 : 1))
    .flatMap((e) => (e.isDirectory() ? filesOf(path.join(dir, e.name)) : e.isFile() ? [path.join(dir, e.name)] : []));

function compressSite(site) {
    const made = [];
    for (const file of filesOf(site).filter((f) => Object.keys(codings).includes(path.extname(f))))
        fs.unlinkSync(file);
    for (const file of filesOf(site).filter((f) => compressed.includes(path.extname(f)))) {
        const bytes = fs.readFileSync(file);
        for (const [ending, compress] of Object.entries(codings)) {
            const copy = compress(bytes, path.extname(file) !== ".wasm");
            if (copy.length < bytes.length) {
                fs.writeFileSync(file + ending, copy);
                made.push(file + ending);
            }
        }
    }
    return made;
}

module.exports = {compressSite};

if (require.main === module) {
    const args = process.argv.slice(2);
    if (args.length !== 1) {
        console.error("usage: node web/server/compress-site.cjs SITE");
        process.exit(2);
    }
    compressSite(args[0]);
}
