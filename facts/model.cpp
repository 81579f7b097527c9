// What the templates read besides the tables' own facts: the rows of keys as
// users read them, the stop and go keys, each key's own words, the counts of
// pixels the fractions come to, the manual's lines.
#include "model.h"

#include <cmath>
#include <cstdio>

namespace facts {

// Loads the project's table and the programs it names into one tree, checking facts on the way and
// adding the members that templates use. loadTables calls program() for each listed name;
// program() parses that table, checks it through a Table and adds derived members in place with
// Value::set. Rows and the stop and go keys are gathered in one pass over the key table, and later
// steps fill in fallbacks and the joined texts. A fact that fails a check throws JsonError with
// the file and the fact's path, which ends the load.
std::string readFile(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw JsonError(path + ": cannot be read");
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

namespace {


// Pairs a parsed table with its file name so that errors can name the file. It holds references
// and must not outlive what they refer to.
struct Table {
    const Value &v;
    const std::string &file;

    [[noreturn]] void fail(const std::string &where, const std::string &what) const
    {
        throw JsonError(file + ": " + where + ": " + what);
    }

    // Returns only a member that exists and has the wanted kind, so callers need no null check.
    // kinds is indexed by the enum's value and must stay in the order of Value::Kind. A window
    // without a width is reported as window.width: is missing; it is a number.
    const Value &need(const Value &in, const std::string &name, Value::Kind kind, const std::string &where) const
    {
        const Value *m = in.find(name);
        if (!m || m->kind != kind) {
            static const char *kinds[] = {"null", "true or false", "a number", "a string", "a list", "a record"};
            fail(where.empty() ? name : where + "." + name,
                 std::string(m ? "is not " : "is missing; it is ") + kinds[int(kind)]);
        }
        return *m;
    }
    // The reference points into the tree, so it has to be copied if its record is about to change.
    const std::string &text(const Value &in, const std::string &name, const std::string &where) const
    {
        return need(in, name, Value::Kind::string, where).text;
    }
};

Value str(std::string s) { return Value::ofString(std::move(s)); }

// Changes ASCII letters only; digits, _ and the bytes of UTF-8 characters pass through.
std::string upper(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// The whole count of pixels a fraction of the window comes to, as written.
Value pixelsOf(const Value &fraction, double area)
{
    // lround goes to the nearest whole number: 0.25 of a window of 800 by 600 is 0.25 * 480000 =
    // 120000.
    return Value::ofNumber(std::to_string(std::lround(fraction.number() * area)));
}

// One line of a key's manual entry: a string is text, a list holds text and
// {"key": K} for a key named in bold.
Value manualLine(const Table &t, const Value &line, const std::string &where)
{
    // A plain string becomes a single segment, so templates meet a list in either case. A list of
    // "Press " and {"key": "x"} gives "Press " plain, then x in bold.
    Value segments = Value::ofArray();
    auto segment = [&](const std::string &text, bool bold) {
        Value s = Value::object();
        s.set("text", str(text));
        s.set("bold", Value::ofBool(bold));
        segments.items.push_back(std::move(s));
    };
    if (line.kind == Value::Kind::string) {
        segment(line.text, false);
    } else if (line.kind == Value::Kind::array) {
        for (const Value &part : line.items) {
            if (part.kind == Value::Kind::string)
                segment(part.text, false);
            else if (part.kind == Value::Kind::object)
                segment(t.text(part, "key", where), true);
            else
                t.fail(where, "a line's part is text or {\"key\": K}");
        }
    } else {
        t.fail(where, "a line is text, or a list of text and {\"key\": K}");
    }
    Value l = Value::object();
    l.set("segments", std::move(segments));
    return l;
}

// A change of one camera field: kind s (sets), t (times), a (adds), or
// empty, and its value.
void change(const Table &t, Value &key, const std::string &field, const std::string &where)
{
    std::string kind;
    // An absent field keeps the empty kind and 0, so both derived members exist afterwards. The
    // search for the go key in program() reads stepKind and stepValue without a null check because
    // of this.
    Value value = Value::ofNumber("0");
    if (const Value *c = key.find(field)) {
        for (const char *k : {"set", "times", "add"})
            if (const Value *n = c->find(k)) {
                if (n->kind != Value::Kind::number)
                    t.fail(where + "." + field + "." + k, "is not a number");
                // The kind is the first letter of the word found. If a record holds more than one
                // of them, the last in the order set, times, add wins. value is a copy, since
                // key.set below can move what n points to.
                kind = std::string(1, k[0]);
                value = *n;
            }
        if (kind.empty())
            t.fail(where + "." + field, "neither sets, times nor adds");
    }
    key.set(field + "Kind", str(kind));
    key.set(field + "Value", value);
}

Value program(const std::string &dir, const std::string &name)
{
    const std::string file = name + "/facts.json";
    Value v = parseJson(readFile(dir + "/" + file), file);
    const Table t{v, file};
    // main and loadTables pick programs by this member, so it has to agree with the name listed in
    // the project's table.
    if (t.text(v, "program", "") != name)
        t.fail("program", "is not " + name);
    v.set("file", str(file));
    v.set("PROGRAM", str(upper(name)));
    const Value &window = t.need(v, "window", Value::Kind::object, "");
    const double area = t.need(window, "width", Value::Kind::number, "window").number() *
                        t.need(window, "height", Value::Kind::number, "window").number();

    const std::string scene = t.text(v, "scene", "");
    // The step below writes to the first byte, which an empty string does not have to give.
    if (scene.empty())
        t.fail("scene", "is empty");
    std::string sentence = scene;
    // Only the first letter changes: "a red cube" becomes "A red cube".
    sentence[0] = upper(sentence.substr(0, 1))[0];
    v.set("sceneSentence", str(sentence));

    // Joins the three numbers as the table writes them: [1, 0.50, 0] becomes "1 0.50 0". Both ends
    // of the range are allowed.
    auto rgbWords = [&](Value &colour, const std::string &where) {
        const Value &rgb = t.need(colour, "rgb", Value::Kind::array, where);
        if (rgb.items.size() != 3)
            t.fail(where + ".rgb", "has not three numbers");
        std::string words;
        for (const Value &c : rgb.items) {
            if (c.kind != Value::Kind::number || c.number() < 0 || c.number() > 1)
                t.fail(where + ".rgb", "holds other than numbers from 0 to 1");
            words += (words.empty() ? "" : " ") + c.text;
        }
        colour.set("rgbWords", str(words));
    };
    Value &background = *v.find("background");
    t.text(background, "words", "background");
    rgbWords(background, "background");
    background.set("windowPixels", pixelsOf(t.need(background, "windowFraction", Value::Kind::number, "background"), area));

    Value &colours = *v.find("colours");
    if (colours.kind != Value::Kind::array)
        t.fail("colours", "is not a list");
    for (size_t i = 0; i < colours.items.size(); ++i) {
        Value &c = colours.items[i];
        const std::string where = "colours[" + std::to_string(i) + "]";
        t.text(c, "words", where);
        rgbWords(c, where);
        // Either fraction may be absent. No Pixels member is set then, which a template can test
        // with a section.
        for (const char *f : {"window", "snapshot"}) {
            const std::string fraction = std::string(f) + "Fraction";
            if (const Value *n = c.find(fraction))
                c.set(std::string(f) + "Pixels", pixelsOf(*n, area));
        }
    }

    Value &keys = *v.find("keys");
    const std::string &caseRule = t.text(keys, "case", "keys");
    if (caseRule != "either" && caseRule != "lower")
        t.fail("keys.case", "is either or lower, not " + caseRule);
    const std::string &caseWords = t.text(keys, "caseWords", "keys");
    v.set("eitherCase", Value::ofBool(caseRule == "either"));
    v.set("caseCaption", str(caseRule == "either" ? "in " + caseWords : caseWords));

    Value &table = *keys.find("table");
    if (table.kind != Value::Kind::array || table.items.empty())
        t.fail("keys.table", "is not a list of keys");
    std::string stop, go, previous;
    Value rows = Value::ofArray();
    for (size_t i = 0; i < table.items.size(); ++i) {
        Value &k = table.items[i];
        const std::string where = "keys.table[" + std::to_string(i) + "]";
        // key, words and does are copies, because the k.set calls below can move the members they
        // come from.
        const std::string key = t.text(k, "key", where);
        // A single byte from ! to ~ shuts out the space and multi-byte characters. The row id
        // below builds on this: each of its bytes is one key.
        if (key.size() != 1 || key[0] < '!' || key[0] > '~')
            t.fail(where + ".key", "is not one printable character");
        const std::string words = t.text(k, "words", where);
        const std::string does = t.text(k, "does", where);
        change(t, k, "step", where);
        change(t, k, "radius", where);
        // An empty axis still counts as a value for a value tag, where a missing one would throw;
        // a section takes it as false.
        if (!k.find("axis"))
            k.set("axis", str(""));
        k.set("ownWords", str(ownWords(words, key)));
        Value lines = Value::ofArray();
        const Value &manual = t.need(k, "manual", Value::Kind::array, where);
        for (size_t l = 0; l < manual.items.size(); ++l)
            lines.items.push_back(manualLine(t, manual.items[l], where + ".manual[" + std::to_string(l) + "]"));
        k.set("manualLines", std::move(lines));
        // The first key that stops is kept and later ones do not change it; restart works the same
        // way below.
        if (does == "stop" && stop.empty())
            stop = key;
        if (does == "restart" && go.empty())
            go = key;

        // Consecutive keys with the same words share a row.
        if (rows.items.empty() || words != previous) {
            // Only neighbours are joined, because words is compared with the previous key alone.
            // If x, y and z share their words but q, with other words, stands between y and z, the
            // rows are x y, then q, then z.
            Value row = Value::object();
            row.set("words", str(words));
            row.set("keys", Value::ofArray());
            rows.items.push_back(std::move(row));
        }
        Value entry = Value::object();
        entry.set("key", str(key));
        rows.items.back().find("keys")->items.push_back(std::move(entry));
        previous = words;
    }
    // The restart key, or else the first that adds to the step.
    for (const Value &k : table.items)
        if (go.empty() && k.find("stepKind")->text == "a" && k.find("stepValue")->number() > 0)
            go = k.find("key")->text;
    // start must be present even if the keys have given both answers. Its stopKeys, when there,
    // takes the place of the stop key found in the table.
    const Value &start = t.need(v, "start", Value::Kind::object, "");
    if (const Value *s = start.find("stopKeys"))
        stop = s->text;
    if (stop.empty())
        t.fail("keys.table", "no key stops the orbit, and start.stopKeys names none");
    if (go.empty())
        t.fail("keys.table", "no key restarts the orbit or adds to its step");
    v.set("stopKeys", str(stop));
    v.set("goKey", str(go));

    std::string keysLine;
    for (Value &row : rows.items) {
        const auto &ks = row.find("keys")->items;
        // For x, y and z, id is "xyz", spaced is "x y z" and listed is "x, y and z"; two keys give
        // "x and y". The column text pads spaced to nine, so 5 characters get 4 blanks, and from 8
        // characters on a single blank keeps the next column apart.
        std::string id, spaced, listed;
        for (size_t i = 0; i < ks.size(); ++i) {
            const std::string &k = ks[i].find("key")->text;
            id += k;
            spaced += (i ? " " : "") + k;
            listed += (i == 0 ? "" : i + 1 == ks.size() ? " and " : ", ") + k;
        }
        row.set("id", str(id));
        row.set("keysSpaced", str(spaced));
        // The Windows read-me's column of nine.
        row.set("keysColumn", str(spaced + std::string(spaced.size() < 8 ? 9 - spaced.size() : 1, ' ')));
        row.set("keysListed", str(listed));
        keysLine += (keysLine.empty() ? "" : "; ") + listed + ": " + row.find("words")->text;
    }
    // Moved only here, since the loop above still fills in the rows and reads their words.
    v.set("rows", std::move(rows));
    v.set("keysLine", str(keysLine + " (" + caseWords + ")."));
    return v;
}

}  // namespace

// Replaces the first "that axis" only: "turn about that axis" with key x gives "turn about the x
// axis". Words without the phrase come back unchanged.
std::string ownWords(const std::string &words, const std::string &key)
{
    const std::string shared = "that axis";
    const size_t at = words.find(shared);
    if (at == std::string::npos)
        return words;
    return words.substr(0, at) + "the " + key + " axis" + words.substr(at + shared.size());
}

Value loadTables(const std::string &projectTable)
{
    // Program tables are looked for beside the project's table. Without a slash the folder is ".";
    // for data/viewers.json it is data, and errors name viewers.json.
    const size_t slash = projectTable.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : projectTable.substr(0, slash);
    const std::string file = projectTable.substr(slash == std::string::npos ? 0 : slash + 1);
    Value root = parseJson(readFile(projectTable), file);
    const Table t{root, file};
    // Called for the check alone; the texts stay in root.
    for (const char *name : {"package", "version", "date", "summary", "maintainer"})
        t.text(root, name, "");
    // A copy, because root.set below can move root's members and in the end replaces programs with
    // the full records.
    const Value names = t.need(root, "programs", Value::Kind::array, "");
    Value programs = Value::ofArray();
    for (const Value &n : names.items) {
        if (n.kind != Value::Kind::string)
            t.fail("programs", "holds other than names");
        programs.items.push_back(program(dir, n.text));
    }
    // The title below is taken from the first program, so there has to be one.
    if (programs.items.empty())
        t.fail("programs", "names no program");
    // The site and the read-me are named after the windows' title.
    root.set("title", *programs.items[0].find("title"));
    // Each program's others, for its manual page's SEE ALSO.
    for (Value &p : programs.items) {
        // With programs a, b and c, b gets a and c in the listed order. hasOthers is worked out
        // before the list is moved away.
        Value others = Value::ofArray();
        for (const Value &n : names.items)
            if (n.text != p.find("program")->text)
                others.items.push_back(n);
        p.set("hasOthers", Value::ofBool(!others.items.empty()));
        p.set("others", std::move(others));
    }
    root.set("programNames", names);
    // Replaces the plain names with the records in the same place, which is what programNamed in
    // main searches.
    root.set("programs", std::move(programs));
    return root;
}

}  // namespace facts
