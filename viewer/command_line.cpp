// The programs' command line: early answers, usage, and the arguments GLUT
// cannot use; see command_line.h.
#include "command_line.h"

#include <cctype>
#include <cstring>

#ifndef VIEWERS_VERSION
#error "VIEWERS_VERSION is set by viewer/CMakeLists.txt from the project's version"
#endif

namespace {

// freeglut 3.4's glutInit reads these (fg_init.c), in this order of checks.
constexpr GlutOption options[] = {
    {"-display", "NAME", "open the window on X display NAME instead of $DISPLAY"},
    {"-geometry", "[WxH][+X+Y]", "place the window at X, Y (the program keeps its own size)"},
    {"-iconic", nullptr, "ask the window manager to start the window iconified"},
    {"-direct", nullptr, "insist on direct rendering"},
    {"-indirect", nullptr, "render through the X server"},
    {"-gldebug", nullptr, "report OpenGL errors on standard error"},
    {"-sync", nullptr, "make X calls synchronous, for debugging"},
};

// The whole word must match, so "-geom" is not taken for "-geometry". The pointer returned is into
// the static options table and stays good for the program's life; null marks a word glutInit would
// leave in argv.
const GlutOption *findOption(std::string_view word)
{
    for (const GlutOption &o : options)
        if (word == o.name)
            return &o;
    return nullptr;
}

// XParseGeometry's ReadInteger: an optional sign, then digits. Returns the
// characters it passes over, which a lone sign is; 0 for none.
size_t readInteger(std::string_view text)
{
    // Nothing is converted, only counted, so a run of digits too long for an int passes without
    // overflowing. "-20+5" gives 3, "x" gives 0.
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // The cast matters: isdigit is undefined for a negative char, which a byte from 0x80 up is
    // where char is signed.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}

std::string helpHint(const std::string &program)
{
    // Opens with a space because callers append it directly to the end of a finished message.
    return " (" + program + " --help lists the options)";
}

void appendEscape(std::string &text, unsigned char byte)
{
    static constexpr char hex[] = "0123456789abcdef";
    // High four bits first, then the low four: 0x1b becomes \x1b.
    text += {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
}

}  // namespace

// The quotedBytes limit counts bytes of the argument, not of the result: 64 control bytes can come
// out as 256 characters of escapes.
std::string quotedArgument(std::string_view word)
{
    // The length of the UTF-8 sequence at i, or 0 where the bytes there are
    // none (a stray continuation byte, an overlong form, a surrogate, past
    // U+10FFFF or cut short). C1 controls (U+0080 to U+009F) count as none,
    // as a terminal acts on them as on ESC.
    const auto sequence = [&](size_t i) -> size_t {
        const auto byte = [&](size_t k) { return static_cast<unsigned char>(word[k]); };
        const unsigned char b = byte(i);
        size_t n;
        unsigned char low = 0x80, high = 0xbf;  // the second byte's range
        // Lead bytes 0xc0 and 0xc1 are left out since they could only begin overlong forms. For
        // the leads 0xe0, 0xed, 0xf0 and 0xf4 the second byte's range narrows, which is enough to
        // shut out the remaining overlong forms, surrogates and values past U+10FFFF: e0 80 80
        // fails because 0x80 is below 0xa0.
        if (b >= 0xc2 && b <= 0xdf)
            n = 2;
        else if (b >= 0xe0 && b <= 0xef)
            n = 3, low = b == 0xe0 ? 0xa0 : 0x80, high = b == 0xed ? 0x9f : 0xbf;
        else if (b >= 0xf0 && b <= 0xf4)
            n = 4, low = b == 0xf0 ? 0x90 : 0x80, high = b == 0xf4 ? 0x8f : 0xbf;
        else
            return 0;
        // The length test has to come first, as it keeps byte() from reading past the end of a
        // sequence cut short.
        if (i + n > word.size() || byte(i + 1) < low || byte(i + 1) > high)
            return 0;
        for (size_t k = 2; k < n; ++k)
            if (byte(i + k) < 0x80 || byte(i + k) > 0xbf)
                return 0;
        // U+009B arrives as c2 9b. Refusing it here gets c2 escaped, and then 9b, now a stray
        // continuation byte, is escaped on the next pass: \xc2\x9b.
        if (b == 0xc2 && byte(i + 1) <= 0x9f)
            return 0;
        return n;
    };
    std::string text = "'";
    size_t i = 0;
    while (i < word.size() && i < quotedBytes) {
        const unsigned char b = static_cast<unsigned char>(word[i]);
        if (b >= 0x80) {
            const size_t n = sequence(i);
            if (n == 0) {
                appendEscape(text, b);
                // Steps over one byte only, so that a good character right after a bad lead byte
                // is still found and shown.
                ++i;
            } else if (i + n > quotedBytes) {
                // With i at 63, a two-byte character would end at 65, past the 64 allowed. Leaving
                // i short of the word's size is what brings on the "..." below.
                break;  // a character is shown whole or not at all
            } else {
                text.append(word.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (b) {
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '\r': text += "\\r"; break;
        // The backslash is escaped too, so a typed backslash and n (shown as \\n) can be told from
        // a real line break (shown as \n).
        case '\\': text += "\\\\"; break;
        case '\'': text += "\\'"; break;
        default:
            if (b < 0x20 || b == 0x7f)
                appendEscape(text, b);
            else
                text += static_cast<char>(b);
        }
        ++i;
    }
    // An argument of exactly 64 plain bytes ends with i equal to its size and gets no "..."; one
    // of 65 does.
    if (i < word.size())
        return text + "...' (" + std::to_string(word.size()) + " bytes)";
    return text + "'";
}

std::span<const GlutOption> glutOptions()
{
    return options;
}

EarlyAnswer earlyAnswer(std::span<const std::string> arguments)
{
    for (const std::string &a : arguments) {
        if (a == "--help")
            return EarlyAnswer::help;
        if (a == "--version")
            return EarlyAnswer::version;
    }
    return EarlyAnswer::none;
}

std::string programName(const char *argv0, const facts::Viewer &table)
{
    if (argv0 == nullptr)
        return table.program;
    std::string_view name = argv0;
    // "C:\bin\Viewer.EXE" becomes "Viewer.EXE" here and "Viewer" below; "bin/" leaves nothing, and
    // the table's name stands in.
    const size_t slash = name.find_last_of("/\\");  // either, as Windows takes both
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    constexpr std::string_view exe = ".exe";
    // Strictly longer, so a file called just ".exe" keeps its name instead of becoming empty.
    if (name.size() > exe.size()) {
        std::string tail(name.substr(name.size() - exe.size()));
        for (char &c : tail)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == exe)
            name.remove_suffix(exe.size());
    }
    return name.empty() ? std::string(table.program) : std::string(name);
}

std::string usageText(const std::string &program, const facts::Viewer &table,
                      std::string_view manualPlace)
{
    std::string text = "usage: " + program + " [GLUT options]\n";
    text += "Shows its scene in a window titled \"" + std::string(table.title) + "\", " +
            std::to_string(table.width) + " x " + std::to_string(table.height) +
            ", under a camera that orbits it.\n\nGLUT's options:\n";
    // Text that already fills its column still gets two spaces, so it never runs into the
    // description. "  -geometry [WxH][+X+Y]" is 23 characters and gets 5 spaces to reach 28.
    const auto pad = [](std::string s, size_t width) {
        if (s.size() < width)
            s.append(width - s.size(), ' ');
        else
            s += "  ";
        return s;
    };
    for (const GlutOption &o : options) {
        std::string left = std::string("  ") + o.name;
        if (o.value)
            left += std::string(" ") + o.value;
        text += pad(left, 28) + o.words + "\n";
    }
    text += pad("  --help", 28) + "print this and end\n";
    text += pad("  --version", 28) + "print the version and end\n";

    text += table.eitherCase ? "\nKeys, letters in either case:\n" : "\nKeys, lower case only:\n";
    // Neighbouring keys that do the same share a line, as in the manual.
    const std::span<const facts::Key> keys = table.keys;
    for (size_t i = 0; i < keys.size();) {
        size_t j = i;
        std::string names;
        // The first comparison is of a key with itself, so j always ends past i and the outer loop
        // moves on. Only adjacent keys are joined: the same words further down the table start a
        // line of their own.
        while (j < keys.size() && std::strcmp(keys[j].words, keys[i].words) == 0) {
            if (!names.empty())
                names += ' ';
            names += keys[j].key;
            ++j;
        }
        text += pad("  " + names, 10) + keys[i].words + "\n";
        i = j;
    }
    text += "There is no quit key: close the window to end the program.\n";
    if (!manualPlace.empty())
        text += "\nThe manual: " + std::string(manualPlace) + "\n";
    return text;
}

std::string versionText(const std::string &program)
{
    // Joined by the preprocessor's neighbour, literal concatenation, so VIEWERS_VERSION must be
    // defined as a quoted string.
    return program + " " VIEWERS_VERSION "\n";
}

bool geometryReads(std::string_view text)
{
    // As XParseGeometry does it (libX11's ParseGeom.c): a size, an offset
    // pair, both or one; any character left over, or nothing read, is no
    // geometry.
    size_t i = 0;
    bool read = false;
    if (i < text.size() && text[i] == '=')
        ++i;
    // Gives a null character past the end, so the tests below need no bounds checks of their own.
    const auto at = [&](size_t k) { return k < text.size() ? text[k] : '\0'; };
    // The digits at i, stepped over; false where there are none.
    const auto number = [&] {
        const size_t n = readInteger(text.substr(i));
        i += n;
        read = read || n > 0;
        return n > 0;
    };
    // "640x480+10-20" is read as 640, 480, 10 and 20, with i at 3, 7, 10 and 13, the text's size.
    // "x480" skips the width and is accepted; "" and "=" fail at number().
    if (at(i) != '+' && at(i) != '-' && at(i) != 'x') {  // a size may not begin with 'X'
        if (!number())
            return false;
    }
    if (at(i) == 'x' || at(i) == 'X') {
        ++i;
        if (!number())
            return false;
    }
    // An x offset, then perhaps a y offset, each after its own sign.
    for (int coordinate = 0; coordinate < 2 && (at(i) == '+' || at(i) == '-'); ++coordinate) {
        ++i;
        if (!number())
            return false;
    }
    // A third offset, as in "+1+2+3", is left over after two rounds of the loop and makes the text
    // no geometry.
    return read && i == text.size();
}

std::optional<std::string> refusedByGlut(const std::string &program,
                                         std::span<const std::string> arguments)
{
    bool direct = false, indirect = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const GlutOption *o = findOption(arguments[i]);
        if (o == nullptr)
            continue;
        if (o->value) {
            if (i + 1 == arguments.size())
                return program + ": option " + quotedArgument(o->name) + " needs a value, " + o->value +
                       helpHint(program);
            // The value is skipped unread, so in "-display -direct" the second word is a display's
            // name and does not count as the flag.
            ++i;
            continue;
        }
        direct = direct || arguments[i] == "-direct";
        indirect = indirect || arguments[i] == "-indirect";
        // Tested after each flag, so either order is caught; repeating one of the two is no
        // conflict.
        if (direct && indirect)
            return program + ": options '-direct' and '-indirect' exclude each other";
    }
    return std::nullopt;
}

std::optional<std::string> unusedArgument(const std::string &program,
                                          std::span<const std::string> given,
                                          std::span<const std::string> left)
{
    for (size_t i = 0; i < given.size(); ++i) {
        const GlutOption *o = findOption(given[i]);
        // An option that ends the line without its value is passed over here, as refusedByGlut is
        // what reports it. Callers therefore need to ask that function first.
        if (o == nullptr || o->value == nullptr || i + 1 == given.size())
            continue;
        if (given[i] == "-geometry" && !geometryReads(given[i + 1]))
            return program + ": option '-geometry' takes " + o->value + ", not " +
                   quotedArgument(given[i + 1]) + helpHint(program);
        ++i;
    }
    // A bad -geometry value is reported ahead of any leftover word, and of the leftovers only the
    // first is named.
    if (left.empty())
        return std::nullopt;
    const std::string &word = left.front();
    // A lone "-" and an empty argument fall through to the message about an unexpected argument.
    if (word.size() > 1 && word[0] == '-')
        return program + ": unknown option " + quotedArgument(word) + helpHint(program);
    return program + ": unexpected argument " + quotedArgument(word) + ", as the program reads no files" +
           helpHint(program);
}

std::vector<std::string> argumentsGlutLeaves(std::span<const std::string> arguments)
{
    std::vector<std::string> left;
    // Order is kept: "-sync a -display b -c" leaves "a" and "-c". A value option at the very end
    // just ends the loop.
    for (size_t i = 0; i < arguments.size(); ++i) {
        const GlutOption *o = findOption(arguments[i]);
        if (o == nullptr)
            left.push_back(arguments[i]);
        else if (o->value)
            ++i;  // its value, whatever it is
    }
    return left;
}

std::optional<std::string> commandLineRefusal(const std::string &program,
                                              std::span<const std::string> arguments)
{
    // The two words go before any pairing of options with values, so "-display --help" is refused
    // for a missing value, and "-sync --help" is not refused.
    std::vector<std::string> words;
    for (const std::string &a : arguments)
        if (a != "--help" && a != "--version")
            words.push_back(a);
    if (auto line = refusedByGlut(program, words))
        return line;
    // The leftovers are worked out from the words here, since glutInit has not run; runProgram
    // asks unusedArgument again with what glutInit really left.
    return unusedArgument(program, words, argumentsGlutLeaves(words));
}
