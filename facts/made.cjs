// Every file made from the tables, each from its template: the project's
// own in made/, each viewer's own in NAME/made/. The build copies them where
// it reads them (cmake/ViewerFacts.cmake).
"use strict";

// [template, made file]: once for the project.
const project = [
    ["facts/viewer_facts_table.h.in", "viewer_facts_table.h"],
    ["windows/README.txt.in", "README.txt"],
    ["tests/packaging/readme.tsv.in", "readme.tsv"],
    ["harness/browser/viewers.json.in", "viewers.json"],
    ["packaging/package.cmake.in", "package.cmake"],
    ["packaging/changelog.in", "changelog"],
    ["web/pages/index.html.in", "index.html"],
];
// [template, made file's name after the program's]: once for each program.
const eachProgram = [
    ["man/viewer.1.in", ".1"],
    ["packaging/viewer.desktop.in", ".desktop"],
    ["tests/packaging/snapshot.sh.in", ".snapshot.sh"],
    ["web/pages/viewer.html.in", ".html"],
    ["harness/window/soak.h.in", ".soak.h"],
    ["scripts/viewer.scripts.sh.in", ".scripts.sh"],
];

// The files for PROGRAMS: {template, made (from the top, or in one folder
// when flat), program (or undefined)}.
function madeFiles(programs, flat) {
    const files = project.map(([template, name]) => ({template, made: flat ? name : `made/${name}`}));
    for (const program of programs)
        for (const [template, ext] of eachProgram)
            files.push({template, made: flat ? program + ext : `${program}/made/${program}${ext}`, program});
    return files;
}

module.exports = {madeFiles};
