// The programs' command line without a window: the early answers, the usage
// made from a facts table, and the arguments GLUT could not use.
#include "viewer/command_line.h"

#include <gtest/gtest.h>

#include <vector>

// The parser freeglut calls on -geometry's value: libX11's, or on Windows
// freeglut's copy of it (X11/Xutil.h, declared here as its macros upset
// GoogleTest's).
extern "C" int XParseGeometry(const char *text, int *x, int *y, unsigned int *width, unsigned int *height);

namespace {

// Each text goes both to geometryReads and to the parser GLUT itself would use, against one
// expected answer. If the two ever part, the failing expectation shows which of them left the
// table.
TEST(GeometryReads, AsXParseGeometryDoes)
{
    // reads says whether the parser takes anything from the text at all, not which parts. "X7"
    // does not read while "5X7" does: a capital X serves as the separator after a width, but a
    // text with no width must open its height with a small x, as "x5" does.
    struct Case {
        const char *text;
        bool reads;
    };
    // Worked out from XParseGeometry's grammar, [=][W[xH]][{+-}X[{+-}Y]]
    // and nothing after; its ReadInteger passes a lone sign as 0.
    const Case cases[] = {
        {"+50+60", true},     {"800x800-0+40", true}, {"500", true},    {"x5", true},
        {"X7", false},  {"5X7", true}, {"=10x10", true},       {"+40", true},    {"-1-1", true},
        {"+-5+5", true},      {"x+", true},           {"", false},      {"=", false},
        {"bogus", false},     {"800x", false},        {"10x10+", false}, {"+5+", false},
        {"10x10+5+5junk", false}, {"10 x10", false},  {"x", false},     {"+ 5", false},
        {"500x500+1+1+1", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(geometryReads(c.text), c.reads) << "\"" << c.text << "\"";
        // Left without values on purpose: XParseGeometry writes just the parts it finds, so after
        // "+40" the width and height hold nothing. The test must not read these four.
        int x, y;
        unsigned int w, h;
        // The result is a mask of the parts found, hence the comparison with 0. A text that goes
        // wrong late, such as "10x10+", yields 0 as a whole and not the mask of its good
        // beginning.
        EXPECT_EQ(XParseGeometry(c.text, &x, &y, &w, &h) != 0, c.reads)
            << "libX11 reads \"" << c.text << "\" otherwise than the table here";
    }
}

// The first early word from the left decides, so "--version --help" answers the version. Near
// misses, one dash or extra letters, are no early words and fall through to the later checks.
TEST(EarlyAnswer, IsAWholeWordAnywhereAndTheFirstWins)
{
    struct Case {
        std::vector<std::string> arguments;
        EarlyAnswer answer;
    };
    const Case cases[] = {
        {{}, EarlyAnswer::none},
        {{"--help"}, EarlyAnswer::help},
        {{"--version"}, EarlyAnswer::version},
        {{"-geometry", "+1+1", "--help"}, EarlyAnswer::help},
        {{"--version", "--help"}, EarlyAnswer::version},
        {{"--help", "--version"}, EarlyAnswer::help},
        {{"-help"}, EarlyAnswer::none},
        {{"--helpme"}, EarlyAnswer::none},
        {{"-h"}, EarlyAnswer::none},
    };
    // The arguments are joined into a line just for the failure message, as the cases have no
    // names of their own.
    for (const Case &c : cases) {
        std::string line;
        for (const std::string &a : c.arguments)
            line += " " + a;
        EXPECT_EQ(earlyAnswer(c.arguments), c.answer) << "arguments:" << line;
    }
}

// An option that takes a value takes the next word whatever it looks like: in "-display -geometry"
// the second word is a server's name, so nothing is missing. A value is missing when the option is
// the last word. The excluding pair is caught in either order and with other options between,
// while a repeated -direct passes.
TEST(RefusedByGlut, NamesAMissingValueAndDirectWithIndirect)
{
    struct Case {
        std::vector<std::string> arguments;
        const char *line;  // null: GLUT takes the line
    };
    const Case cases[] = {
        {{}, nullptr},
        {{"-geometry", "+1+1"}, nullptr},
        {{"-display", "-geometry"}, nullptr},  // -geometry is -display's value
        {{"-geometry"}, "v: option '-geometry' needs a value, [WxH][+X+Y] (v --help lists the options)"},
        {{"-iconic", "-display"}, "v: option '-display' needs a value, NAME (v --help lists the options)"},
        {{"-direct", "-indirect"}, "v: options '-direct' and '-indirect' exclude each other"},
        {{"-indirect", "-sync", "-direct"}, "v: options '-direct' and '-indirect' exclude each other"},
        {{"-direct", "-direct"}, nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<std::string> line = refusedByGlut("v", c.arguments);
        // An absent result and a null line both become "(taken)", so one comparison covers both
        // outcomes. No refusal may read like that word.
        EXPECT_EQ(line.value_or("(taken)"), c.line ? c.line : "(taken)") << "first: " << c.arguments.size();
    }
}

// given is the whole command line and left is what GLUT did not use. Both are needed: GLUT
// consumes -geometry with its value even when the value is "bogus", so left is empty there and the
// bad value can be found in given alone.
TEST(UnusedArgument, NamesTheFirstArgumentGlutLeftOrAGeometryThatReadsAsNothing)
{
    struct Case {
        std::vector<std::string> given, left;
        const char *line;  // null: every argument used
    };
    // A lone "-" is told as an unexpected argument and not as an unknown option. With two words
    // left over, "--frobnicate x", the line names the first.
    const Case cases[] = {
        {{}, {}, nullptr},
        {{"-geometry", "+1+1", "-iconic"}, {}, nullptr},
        {{"-bogus"}, {"-bogus"}, "v: unknown option '-bogus' (v --help lists the options)"},
        {{"--frobnicate", "x"}, {"--frobnicate", "x"}, "v: unknown option '--frobnicate' (v --help lists the options)"},
        {{"foo"}, {"foo"}, "v: unexpected argument 'foo', as the program reads no files (v --help lists the options)"},
        {{"-"}, {"-"}, "v: unexpected argument '-', as the program reads no files (v --help lists the options)"},
        {{"-geometry", "bogus"}, {}, "v: option '-geometry' takes [WxH][+X+Y], not 'bogus' (v --help lists the options)"},
        {{"-geometry", ""}, {}, "v: option '-geometry' takes [WxH][+X+Y], not '' (v --help lists the options)"},
        // -display's value is the server's business, even one that looks like a geometry.
        {{"-display", "bogus"}, {}, nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<std::string> line = unusedArgument("v", c.given, c.left);
        EXPECT_EQ(line.value_or("(all used)"), c.line ? c.line : "(all used)");
    }
}

TEST(Quoted, ShowsControlBytesAsEscapesAndCutsLongArgumentsShort)
{
    // The word is a std::string and not a const char pointer, so that it can hold a zero byte;
    // that case gives its length, 5, as the literal would otherwise end at the zero.
    struct Case {
        std::string word;
        std::string shown;
    };
    // These lengths sit around the limit of 64 bytes, so that a character of one or two bytes can
    // be made to end at the limit or cross it.
    const std::string a62(62, 'a'), a63(63, 'a'), a64(64, 'a');
    // The limit counts the argument's bytes, not the characters shown. After 63 letters the first
    // newline is byte 64 and still appears, as two characters; the second is cut, and the note
    // gives the full 65 bytes. A two-byte é after 63 letters would end at byte 65, so it is
    // dropped whole and never split. The literal with "2J" is in two pieces because a hex escape
    // takes in any hex digit that follows it.
    const Case cases[] = {
        {"", "''"},
        {"abc", "'abc'"},
        {"a\x1b[31mb", "'a\\x1b[31mb'"},
        {"a\nb\tc\r", "'a\\nb\\tc\\r'"},
        {std::string("nul\0x", 5), "'nul\\x00x'"},
        {"\x7f", "'\\x7f'"},
        {"back\\slash", "'back\\\\slash'"},
        {"it's", "'it\\'s'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},         // é, UTF-8, kept
        {"\xe2\x82\xac", "'\xe2\x82\xac'"},       // the euro sign
        {"\xf0\x9f\x99\x82", "'\xf0\x9f\x99\x82'"},  // a four-byte character
        {"\xff", "'\\xff'"},                      // no UTF-8 byte
        {"\xc2\x9b" "2J", "'\\xc2\\x9b2J'"},      // a C1 control (CSI)
        {"\xe2\x82", "'\\xe2\\x82'"},             // a character cut short
        {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"},    // a surrogate
        {"\xc0\xaf", "'\\xc0\\xaf'"},             // an overlong '/'
        {"\xf4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'"},  // past U+10FFFF
        {a64, "'" + a64 + "'"},
        {a64 + "b", "'" + a64 + "...' (65 bytes)"},
        {std::string(131072, 'A'), "'" + std::string(64, 'A') + "...' (131072 bytes)"},
        {a62 + "\xc3\xa9", "'" + a62 + "\xc3\xa9'"},                      // 64 bytes in all
        {a63 + "\xc3\xa9", "'" + a63 + "...' (65 bytes)"},                // é would cross 64
        {a63 + "\n\n", "'" + a63 + "\\n...' (65 bytes)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(quotedArgument(c.word), c.shown) << "the argument of " << c.word.size()
                                           << " bytes; the rule is in viewer/command_line.cpp";
}

// The result keeps the order of the command line. Here -display takes "-x" and -geometry takes
// "c", so neither is left, while "-b" is no option of GLUT's and stays with the plain words.
TEST(ArgumentsGlutLeaves, AreAllButItsOptionsAndTheirValues)
{
    const std::vector<std::string> given = {"-display", "-x", "a", "-iconic", "-b", "-geometry", "c", "-sync", "d"};
    const std::vector<std::string> left = {"a", "-b", "d"};
    EXPECT_EQ(argumentsGlutLeaves(given), left);
    // A last option without its value still counts as GLUT's own and leaves nothing; the missing
    // value is for refusedByGlut to tell.
    EXPECT_EQ(argumentsGlutLeaves(std::vector<std::string>{"-geometry"}), std::vector<std::string>{});
}

// The whole check in one call, giving the same lines as refusedByGlut and unusedArgument. An early
// word excuses nothing beside it: "--version extra" is refused for "extra", in whichever order the
// two come.
TEST(CommandLineRefusal, NamesWhatGlutCannotUseWithTheEarlyWordsLeftOut)
{
    struct Case {
        std::vector<std::string> arguments;
        const char *line;  // null: the program runs, or answers --help or --version
    };
    // The case with the escape byte shows that arguments reach the refusal quoted, so a terminal
    // prints \x1b as text and does not act on it.
    const Case cases[] = {
        {{}, nullptr},
        {{"--help"}, nullptr},
        {{"--version", "--help"}, nullptr},
        {{"-display", ":5", "-iconic", "-sync", "-gldebug", "-direct", "-geometry", "+1+1"}, nullptr},
        {{"--help", "-geometry", "+1+1"}, nullptr},
        {{"--version", "extra"}, "v: unexpected argument 'extra', as the program reads no files (v --help lists the options)"},
        {{"extra", "--help"}, "v: unexpected argument 'extra', as the program reads no files (v --help lists the options)"},
        {{"hello"}, "v: unexpected argument 'hello', as the program reads no files (v --help lists the options)"},
        {{"--frob"}, "v: unknown option '--frob' (v --help lists the options)"},
        {{"--help", "--frob"}, "v: unknown option '--frob' (v --help lists the options)"},
        {{"-geometry", "banana"}, "v: option '-geometry' takes [WxH][+X+Y], not 'banana' (v --help lists the options)"},
        {{"-display"}, "v: option '-display' needs a value, NAME (v --help lists the options)"},
        {{"-direct", "--version", "-indirect"}, "v: options '-direct' and '-indirect' exclude each other"},
        {{"\x1b]0;title\x07"}, "v: unexpected argument '\\x1b]0;title\\x07', as the program reads no files (v --help lists the options)"},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const std::string &a : c.arguments)
            line += " " + a;
        EXPECT_EQ(commandLineRefusal("v", c.arguments).value_or("(runs)"), c.line ? c.line : "(runs)")
            << "arguments:" << line << "; the refusals are in viewer/command_line.cpp";
    }
}

// A small table of its own: keys doing the same share a line, in order.
constexpr facts::Key fixtureKeys[] = {
    {.key = 'a', .words = "go", .ownWords = "go", .does = "step", .step = {}, .radius = {}, .axis = 0},
    {.key = 'b', .words = "go", .ownWords = "go", .does = "step", .step = {}, .radius = {}, .axis = 0},
    {.key = 'c', .words = "stop here", .ownWords = "stop here", .does = "stop", .step = {}, .radius = {}, .axis = 0},
    {.key = 'd', .words = "go", .ownWords = "go", .does = "step", .step = {}, .radius = {}, .axis = 0},
};
// Width and height differ so that a swap would show in the usage. The keys are a view of
// fixtureKeys, which must outlive this table.
constexpr facts::Viewer fixture{.program = "fix",
                                .file = "fix/facts.json",
                                .title = "Fixture",
                                .scene = "a fixture",
                                .width = 300,
                                .height = 200,
                                .backgroundWords = "grey",
                                .background = {0.5f, 0.5f, 0.5f},
                                .backgroundFraction = -1,
                                .colours = {},
                                .eitherCase = false,
                                .keys = fixtureKeys,
                                .startAxis = 'y',
                                .stopKeys = "c",
                                .goKey = 0,
                                .startStep = 0.5,
                                .wrap = 6.2831853071794};

// Both kinds of slash separate folders and an .exe ending is dropped in either case, on every
// platform the test runs on. Whatever leaves no name, null, empty or a trailing slash, falls back
// to the table's.
TEST(ProgramName, IsArgvZerosLastPartOrTheTablesName)
{
    const facts::Viewer &table = fixture;
    EXPECT_EQ(programName("/usr/bin/fix", table), "fix");
    EXPECT_EQ(programName("./other", table), "other");
    EXPECT_EQ(programName("", table), "fix");
    EXPECT_EQ(programName(nullptr, table), "fix");
    EXPECT_EQ(programName("dir/", table), "fix");
    EXPECT_EQ(programName("C:\\viewers\\fix.exe", table), "fix");
    EXPECT_EQ(programName("Z:/tmp/other.EXE", table), "other");
    // Here the ending is the whole name; dropping it would leave nothing, so it stays.
    EXPECT_EQ(programName(".exe", table), ".exe");
    EXPECT_EQ(programName("a.exe.txt", table), "a.exe.txt");
}

TEST(UsageText, ListsTheTablesKeysAndTheManualWhereThereIsOne)
{
    const std::string text = usageText("fix", fixture, "man fix");
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // text begins with the usage line.
    EXPECT_EQ(text.rfind("usage: fix [GLUT options]\n", 0), 0u) << text;
    // Sharing a line takes neighbours: a and b are joined, but d, with the same words, comes after
    // c and gets its own line. The keys' column is eight characters wide.
    const std::string keys = "\nKeys, lower case only:\n"
                             "  a b     go\n"
                             "  c       stop here\n"
                             "  d       go\n";
    EXPECT_NE(text.find(keys), std::string::npos) << "expected\n" << keys << "in\n" << text;
    EXPECT_NE(text.find("\"Fixture\", 300 x 200"), std::string::npos) << text;
    EXPECT_NE(text.find("\nThe manual: man fix\n"), std::string::npos) << text;
    // The options come from the program's own list, so one added there is checked here too. The
    // newline and two spaces hold the name to the start of a line.
    for (const GlutOption &o : glutOptions())
        EXPECT_NE(text.find(std::string("\n  ") + o.name), std::string::npos) << o.name << " in\n" << text;

    // With no manual the word may not occur at all, so the fixture's own texts must not contain
    // it.
    const std::string none = usageText("fix", fixture, "");
    EXPECT_EQ(none.find("manual"), std::string::npos) << none;
    // The fixture is constant, so a copy carries the change; the copy's keys still view the same
    // array.
    facts::Viewer either = fixture;
    either.eitherCase = true;
    EXPECT_NE(usageText("fix", either, "").find("\nKeys, letters in either case:\n"), std::string::npos);
}

}  // namespace
