// Templates for the files made from the tables: {{name}} writes a value
// escaped for the made file's format, {{#name}}...{{/name}} repeats for each
// item of a list (or once for a true or non-empty value), {{^name}}...{{/name}}
// is written when the value is false, empty or absent, {{! ...}} is a note.
// {{name|char}} is a C++ character literal, {{name|name}} an identifier
// written as it is, {{n|float}} and {{n|double}} C++ floating literals;
// @first and @last are true at a list's ends.
#pragma once

#include "json.h"

#include <string>
#include <vector>

namespace facts {

// What a made file is, which says how a value is escaped in it.
enum class Format { text, tsv, html, roff, cpp, sh, cmake, desktop, json };

// The format of the file a template makes, from the template's name
// (NAME.EXT.in): .h C++, .html HTML, .1 roff, .sh shell, .cmake CMake,
// .desktop a desktop entry, .json JSON, .tsv tab-separated, anything else text.
Format formatOfTemplate(const std::string &templatePath);

// A string value as it is written in FORMAT: a whole literal in C++, shell,
// CMake and JSON (quotes included), escaped text in the others. atLineStart
// says whether it begins a line of the made file (for roff's requests).
std::string escape(Format format, const std::string &value, bool atLineStart);

struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes TEXT (read from FILE, named in errors) with the values of CONTEXT,
// looked up from the innermost section outwards, then in each of OUTER.
std::string render(const std::string &text, const std::string &file, Format format, const Value &context,
                   const std::vector<const Value *> &outer = {});

}  // namespace facts
