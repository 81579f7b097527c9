// viewer_facts's pure parts: each format's escaping of hostile facts, the
// template language, the JSON reader and what the model derives from a table.
#include "json.h"
#include "model.h"
#include "render.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using facts::Format;

// The hostile facts: quotes, backslashes, <, &, a leading . or ', non-ASCII.
const std::string quotes = "say \"hi\" it's";
// One backslash between two letters. The C++, CMake, JSON and desktop rows below expect it
// doubled, roff expects \e, and HTML and the shell's single quotes leave it alone.
const std::string backslash = "a\\b";
const std::string markup = "<b> & c";
// Used twice for roff with only atLineStart changed: \& goes before the dot at a line's start, and
// mid-line the dot stays bare.
const std::string dot = ".TH x";
const std::string tick = "'br";
// UTF-8 bytes C3 A9 and C2 B1. C++ expects them one by one in octal, \303\251, while roff expects
// the decoded code point: 3 * 64 + 41 = 233, which is u00E9.
const std::string nonAscii = "caf\xC3\xA9 \xC2\xB1";  // café ±
// Only the first hyphen is a minus: the one after a space and before a digit becomes \-, the one
// after the letter x stays a hyphen.
const std::string minus = "radius -2, x-2";
const std::string dollar = "$HOME; `ls`";
const std::string newline = "one\ntwo";

// As value is a reference, a row given a literal such as " lead" binds to a temporary std::string.
// Brace initialisation of an aggregate keeps that temporary alive as long as the array; a
// constructor taking the reference would leave it dangling.
struct Case {
    Format format;
    const std::string &value;
    bool atLineStart;
    std::string expected;  // worked out by hand from the format's rules
};

// Must stay below the strings it refers to, since objects at namespace scope are initialised in
// the order they are defined and some rows join those strings. The roff row "a\n.b" has
// atLineStart false and still expects \& before the dot, because a newline inside the value starts
// a line too.
const Case cases[] = {
    // C++: a whole string literal; octal for other than printable ASCII.
    {Format::cpp, quotes, false, R"("say \"hi\" it's")"},
    {Format::cpp, backslash, false, R"("a\\b")"},
    {Format::cpp, markup, false, R"("<b> & c")"},
    {Format::cpp, nonAscii, false, R"("caf\303\251 \302\261")"},
    {Format::cpp, newline, false, R"("one\ntwo")"},
    {Format::cpp, dollar, false, R"("$HOME; `ls`")"},
    // roff: \e for a backslash, \& before a request's . or ', \- for a minus,
    // \[uXXXX] for other than ASCII.
    {Format::roff, dot, true, R"(\&.TH x)"},
    {Format::roff, dot, false, ".TH x"},
    {Format::roff, tick, true, R"(\&'br)"},
    {Format::roff, backslash, false, R"(a\eb)"},
    {Format::roff, nonAscii, false, R"(caf\[u00E9] \[u00B1])"},
    {Format::roff, minus, false, R"(radius \-2, x-2)"},
    {Format::roff, "a\n.b", false, "a\n\\&.b"},
    {Format::roff, quotes, false, "say \"hi\" it's"},
    // HTML: the five characters that can end text or an attribute.
    {Format::html, quotes, false, "say &quot;hi&quot; it&#39;s"},
    {Format::html, markup, false, "&lt;b&gt; &amp; c"},
    {Format::html, nonAscii, false, nonAscii},
    {Format::html, backslash, false, backslash},
    // Shell: one single-quoted word.
    {Format::sh, quotes, false, R"('say "hi" it'\''s')"},
    {Format::sh, dollar, false, "'$HOME; `ls`'"},
    {Format::sh, backslash, false, R"('a\b')"},
    {Format::sh, nonAscii, false, "'" + nonAscii + "'"},
    // CMake: a quoted argument, no variable reference in it.
    {Format::cmake, quotes, false, R"("say \"hi\" it's")"},
    {Format::cmake, dollar, false, R"("\$HOME; `ls`")"},
    {Format::cmake, backslash, false, R"("a\\b")"},
    // JSON: a string; UTF-8 as it is.
    {Format::json, quotes, false, R"("say \"hi\" it's")"},
    {Format::json, backslash, false, R"("a\\b")"},
    {Format::json, newline, false, R"("one\ntwo")"},
    {Format::json, nonAscii, false, "\"" + nonAscii + "\""},
    // A desktop entry's string; a tab-separated field.
    {Format::desktop, backslash, false, R"(a\\b)"},
    {Format::desktop, " lead", false, R"(\slead)"},
    {Format::desktop, newline, false, R"(one\ntwo)"},
    {Format::tsv, "a\tb\\c\nd", false, R"(a\tb\\c\nd)"},
    // Plain text as it is.
    {Format::text, quotes + markup + backslash, true, quotes + markup + backslash},
};

const char *nameOf(Format f)
{
    // Indexed by the enumerator's value, so the order here must be that of Format, and a new
    // format needs its name at the matching place.
    const char *names[] = {"text", "tsv", "html", "roff", "cpp", "sh", "cmake", "desktop", "json"};
    return names[int(f)];
}

TEST(ViewerFactsEscape, EveryFormatWritesHostileFactsAsTheyAreMeant)
{
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row.
    for (const Case &c : cases)
        EXPECT_EQ(facts::escape(c.format, c.value, c.atLineStart), c.expected)
            << nameOf(c.format) << " of [" << c.value << "]" << (c.atLineStart ? " at a line's start" : "")
            << " (cases in tests/facts/escape_test.cpp)";
}

TEST(ViewerFactsEscape, TheFormatIsTheTemplatesNameWithoutIn)
{
    // What is left after dropping .in decides: blockscene.1 ends in .1 and is roff, and changelog
    // has no extension and falls to plain text.
    const struct {
        const char *templ;
        Format format;
    } names[] = {{"facts/viewer_facts_table.h.in", Format::cpp}, {"man/blockscene.1.in", Format::roff},
                 {"web/pages/index.html.in", Format::html}, {"x/NAME.snapshot.sh.in", Format::sh},
                 {"p/package.cmake.in", Format::cmake},     {"p/viewer.desktop.in", Format::desktop},
                 {"t/viewers.json.in", Format::json},       {"t/readme.tsv.in", Format::tsv},
                 {"windows/README.txt.in", Format::text},   {"packaging/changelog.in", Format::text}};
    // Names are compared rather than enumerators so that a failure prints them. Making one side a
    // std::string compares characters; two const char pointers would be compared by address.
    for (const auto &n : names)
        EXPECT_EQ(nameOf(facts::formatOfTemplate(n.templ)), std::string(nameOf(n.format))) << n.templ;
}

facts::Value parse(const std::string &json)
{
    return facts::parseJson(json, "test.json");
}

// The template is called t.in, which is how the expected messages begin. Plain text is the default
// because it leaves values unescaped, so the result shows the template language alone.
std::string render(const std::string &templ, const std::string &json, Format format = Format::text)
{
    return facts::render(templ, "t.in", format, parse(json));
}

TEST(ViewerFactsTemplates, SectionsRepeatForListsAndTestTruth)
{
    const std::string context = R"({"xs": [{"k": "a"}, {"k": "b"}, {"k": "c"}], "yes": true, "no": false,
                                     "empty": "", "n": 0, "rec": {"inner": "i"}})";
    // In the fourth row yes writes Y, no skips N and lets the inverted section write n, and the
    // empty string and the missing name both count as false, which gives "Ynem". A missing name is
    // thus fine in a section, though as a plain value it is an error.
    const struct {
        const char *templ, *expected;
    } rows[] = {
        {"{{#xs}}{{k}}{{/xs}}", "abc"},
        {"{{#xs}}{{k}}{{^@last}}, {{/@last}}{{/xs}}", "a, b, c"},
        {"{{#xs}}{{#@first}}[{{/@first}}{{k}}{{/xs}}", "[abc"},
        {"{{#yes}}Y{{/yes}}{{#no}}N{{/no}}{{^no}}n{{/no}}{{^empty}}e{{/empty}}{{^missing}}m{{/missing}}", "Ynem"},
        {"{{#rec}}{{inner}}{{/rec}} {{rec.inner}}", "i i"},
        {"{{#xs}}{{yes}}{{/xs}}", "truetruetrue"},  // outer values from inside a list
        {"a\n{{#xs}}\n{{k}}\n{{/xs}}\nb\n", "a\na\nb\nc\nb\n"},  // section tags alone on a line take it
        {"{{! a note }}\nx{{! inline }}y\n", "xy\n"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(render(r.templ, context), r.expected) << "template [" << r.templ << "]";
}

TEST(ViewerFactsTemplates, FiltersWriteCppLiterals)
{
    const std::string context = R"({"c": "'", "b": "\\", "one": 1, "half": 0.5, "tiny": 1e-2, "id": "blockscene"})";
    // The filter writes the surrounding single quotes itself and escapes a quote or a backslash
    // between them.
    EXPECT_EQ(render("{{c|char}} {{b|char}}", context, Format::cpp), R"('\'' '\\')");
    // The integer 1 gains ".0" to become a floating literal, and float adds the f suffix. 1e-2 is
    // already floating through its exponent, so double leaves it as written.
    EXPECT_EQ(render("{{one|float}} {{half|float}} {{one|double}} {{tiny|double}}", context, Format::cpp),
              "1.0f 0.5f 1.0 1e-2");
    // The name filter writes a bare identifier that can be joined to Keys; plain C++ escaping
    // would put quotes round it.
    EXPECT_EQ(render("{{id|name}}Keys", context, Format::cpp), "blocksceneKeys");
}

TEST(ViewerFactsTemplates, MistakesNameTheTemplatesLine)
{
    const struct {
        const char *templ, *context, *message;
    } rows[] = {
        {"a\n{{nothing}}", "{}", "t.in:2: no value \"nothing\""},
        {"{{#xs}}x", R"({"xs": [1]})", "t.in:1: {{#xs}} is not closed"},
        {"{{#xs}}x{{/ys}}", R"({"xs": [1]})", "t.in:1: {{/ys}} where {{/xs}} was expected"},
        {"\n\n{{xs}}", R"({"xs": [1]})", "t.in:3: \"xs\" is a list or a record, not one value"},
        {"{{s|char}}", R"({"s": "ab"})", "t.in:1: \"ab\" is not one printable ASCII character"},
        {"{{s|name}}", R"({"s": "a b"})", "t.in:1: \"a b\" is not a name of letters, digits and _"},
        {"{{#@last}}x{{/@last}}", "{}", "t.in:1: {{#@last}} outside a list"},
    };
    for (const auto &r : rows) {
        try {
            // This also parses the context, which must be valid JSON: a JsonError is not caught
            // below and would fail the test.
            render(r.templ, r.context);
            ADD_FAILURE() << "template [" << r.templ << "] was written; expected: " << r.message;
        } catch (const facts::TemplateError &e) {
            EXPECT_EQ(std::string(e.what()), r.message) << "template [" << r.templ << "]";
        }
    }
}

TEST(ViewerFactsJson, ReadsEscapesAndKeepsNumbersAsWritten)
{
    // The raw string passes the backslashes on to the JSON reader. The surrogate pair d83d de00
    // joins to 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which is four bytes in UTF-8.
    const facts::Value v = parse(R"({"s": "q\" b\\ t\t u\u00e9 \ud83d\ude00 \/", "n": -0.00872664625997139, "e": 2E+3})");
    EXPECT_EQ(v.find("s")->text, "q\" b\\ t\t u\xC3\xA9 \xF0\x9F\x98\x80 /");
    // Numbers stay text, because a trip through double could change their digits or turn 2E+3 into
    // 2000.
    EXPECT_EQ(v.find("n")->text, "-0.00872664625997139");
    EXPECT_EQ(v.find("e")->text, "2E+3");
    EXPECT_EQ(v.members.front().first, "s");  // the table's order
}

TEST(ViewerFactsJson, ErrorsNameTheLineAndColumn)
{
    // Columns count from 1, and some point just past the culprit: the repeated "a" takes columns 2
    // to 4 of its line and is reported at 5. In 01 the zero is a whole number by itself, so the 1
    // at column 2 is text after the value.
    const struct {
        const char *json, *message;
    } rows[] = {
        {"{\"a\": 1,\n \"a\": 2}", "test.json:2:5: member \"a\" given twice"},
        {"{\"a\": [1 2]}", "test.json:1:10: expected ']'"},
        {"\"tab\there\"", "test.json:1:6: a control character in a string (write it as an escape)"},
        {"\"\\ud800x\"", "test.json:1:8: a high surrogate without its low one"},
        {"{} x", "test.json:1:4: text after the value"},
        {"01", "test.json:1:2: text after the value"},
    };
    for (const auto &r : rows) {
        try {
            parse(r.json);
            ADD_FAILURE() << "[" << r.json << "] was read; expected: " << r.message;
        } catch (const facts::JsonError &e) {
            EXPECT_EQ(std::string(e.what()), r.message) << "[" << r.json << "]";
        }
    }
}

TEST(ViewerFactsModel, AKeyOfASharedRowSaysItsOwnAxis)
{
    // The words "that axis" are replaced with the key's own axis; words without them come back
    // unchanged.
    EXPECT_EQ(facts::ownWords("orbit about that axis", "x"), "orbit about the x axis");
    EXPECT_EQ(facts::ownWords("double the speed", "j"), "double the speed");
}

}  // namespace
