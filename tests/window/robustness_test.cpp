// The viewers under abuse on their own Xvfb: every key and thousands of
// random ones, absurd window sizes, unmapping, GLUT's options good and bad,
// no display at all, and being closed by the window manager.
#include "picture_checks.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <thread>

namespace window_harness {
namespace {

// Every byte that some key makes XLookupString return.
std::string typableBytes()
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (strokeForByte(static_cast<unsigned char>(b)))
            bytes.push_back(static_cast<char>(b));
    return bytes;
}

std::vector<KeyStroke> strokesFor(const std::string &bytes)
{
    std::vector<KeyStroke> strokes;
    for (char c : bytes)
        strokes.push_back(*strokeForByte(static_cast<unsigned char>(c)));
    return strokes;
}

// Gives the Latin-1 keysyms above 0x9f keycodes before any is typed, so the
// program never translates a key under a keymap that is still changing.
void bindAllKeys(ViewerRun &run)
{
    std::vector<XKeySym> keysyms;
    for (const KeyStroke &s : strokesFor(typableBytes()))
        keysyms.push_back(s.keysym);
    run.x().bindKeysyms(keysyms);
    run.waitFrames(3);
}

// After the keys typed, the program must still be there, its camera sound,
// and, brought back to its start, its picture moving and complete.
void expectRecovers(ViewerRun &run, const std::string &typed)
{
    ASSERT_TRUE(stillRunning(run));
    EXPECT_TRUE(cameraStayedValid(run));
    const std::string back = run.facts().keysBackToStart(typed);
    run.type(back);
    EXPECT_TRUE(keepsMoving(run)) << "after \"" << back
                                  << "\", the keys that bring the orbit back to its start (made from "
                                  << run.facts().factsFile << ")";
    EXPECT_TRUE(showsScene(run.freshGrab(), run.facts()));
}

std::string describeBytes(const std::vector<int> &bytes)
{
    std::ostringstream out;
    for (int b : bytes)
        out << " 0x" << std::hex << b;
    return out.str();
}

class ViewerAbuse : public testing::TestWithParam<ViewerFacts> {};

TEST_P(ViewerAbuse, HandlesEveryTypableByteOnceAndKeepsDrawing)
{
    ViewerRun run(GetParam());
    run.place();
    bindAllKeys(run);
    const std::string bytes = typableBytes();
    const std::uint64_t before = run.probe().keys.load();

    run.typeStrokes(strokesFor(bytes), bytes.size());

    EXPECT_EQ(run.probe().keys.load() - before, bytes.size()) << "keys the handler saw";
    std::vector<int> missed, repeated;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const std::uint64_t n = run.probe().keyCounts[b].load();
        if (n == 0)
            missed.push_back(b);
        if (n > 1)
            repeated.push_back(b);
    }
    EXPECT_TRUE(missed.empty()) << "bytes the handler never saw:" << describeBytes(missed);
    EXPECT_TRUE(repeated.empty()) << "bytes the handler saw more than once:" << describeBytes(repeated);
    expectRecovers(run, bytes);
}

TEST_P(ViewerAbuse, SurvivesThousandsOfRandomKeysInBursts)
{
    constexpr unsigned seed = 20240611;
    constexpr size_t total = 4000;
    SCOPED_TRACE("random keys from seed " + std::to_string(seed));
    ViewerRun run(GetParam());
    run.place();
    bindAllKeys(run);

    const std::string bytes = typableBytes();
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, bytes.size() - 1);
    std::uniform_int_distribution<size_t> burstSize(1, 1000);
    std::string typed;
    const std::uint64_t framesBefore = run.frames();
    while (typed.size() < total) {
        const size_t n = std::min(burstSize(random), total - typed.size());
        std::string burst;
        for (size_t i = 0; i < n; ++i)
            burst.push_back(bytes[pick(random)]);
        run.typeStrokes(strokesFor(burst), burst.size());
        typed += burst;
    }

    EXPECT_EQ(run.probe().keys.load(), total) << "keys the handler saw";
    EXPECT_GT(run.frames(), framesBefore) << "frames drawn while the keys came";
    expectRecovers(run, typed);
}

// With the orbit frozen, a picture squeezed to nothing, to a strip and to a
// column, then restored, is exactly the picture before.
TEST_P(ViewerAbuse, ExtremeSizesAndBackLeaveThePictureAsItWas)
{
    const ViewerFacts &facts = GetParam();
    ViewerRun run(facts);
    run.place();
    run.type(facts.freezeKeys);
    const std::optional<Image> before = settledGrab(run);
    ASSERT_TRUE(before) << "the frozen picture keeps changing";

    const int screenW = run.server().width(), screenH = run.server().height();
    struct Size {
        int width, height;
    };
    for (const Size &size : {Size{1, 1}, Size{screenW, 10}, Size{10, screenH}, Size{1, screenH},
                             Size{screenW, 1}, Size{screenW, screenH}}) {
        run.resize(size.width, size.height);
        run.waitFrames(3);
        const Image picture = run.freshGrab();
        ASSERT_TRUE(stillRunning(run)) << "at " << size.width << "x" << size.height;
        EXPECT_EQ(picture.width, size.width);
        EXPECT_EQ(picture.height, size.height);
    }
    run.resize(facts.width, facts.height);
    const std::optional<Image> after = settledGrab(run);
    ASSERT_TRUE(after) << "the frozen picture keeps changing after the resizes";
    EXPECT_EQ(countDifferent(*before, *after), 0u)
        << "pixels changed by the round of resizes (saved as " << savePicture(*before, "before")
        << " and " << savePicture(*after, "after") << ")";
    EXPECT_TRUE(cameraStayedValid(run));
}

// Unmapping is what a window manager does on minimising, so the test does
// it in its place: there is none on the test's server.
TEST_P(ViewerAbuse, DrawsAgainWhenMappedBackAfterUnmapping)
{
    ViewerRun run(GetParam());
    run.place();
    run.x().unmap(run.window());
    ASSERT_FALSE(run.x().viewable(run.window()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(stillRunning(run)) << "while unmapped";

    run.x().map(run.window());
    ASSERT_TRUE(run.x().viewable(run.window()));
    run.waitFrames(3);
    EXPECT_TRUE(showsScene(run.freshGrab(), run.facts()));
    EXPECT_TRUE(keepsMoving(run));
}

TEST_P(ViewerAbuse, ClosingFromTheWindowManagerEndsWithStatusZero)
{
    ViewerRun run(GetParam());
    run.server().closeWindow(run.x(), run.window());

    const std::optional<ExitStatus> status = run.process().waitFor(frameTimeout);
    ASSERT_TRUE(status) << "still running " << frameTimeout.count() << " s after WM_DELETE_WINDOW\n"
                        << run.diagnostics();
    EXPECT_TRUE(status->succeeded()) << "expected exit status 0, got " << status->describe() << "\n"
                                     << run.diagnostics();
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewerAbuse, testing::ValuesIn(allViewers()), viewerTestName);

// A window destroyed or a connection closed by another client, as a user's
// xkill or a desktop's crash would: one line naming the program, status 1,
// and none of Xlib's own report of the failed request. While it draws, the
// loss may come in the middle of a frame or between two; with its orbit
// held it draws nothing, so it hears of the loss only from its events.
struct LossCase {
    const char *name;
    void (XClient::*act)(XWindow);
    bool held;  // the orbit held: no frame after the loss
    const char *lineMentions;
};

const LossCase lossCases[] = {
    {"WindowDestroyed", &XClient::destroy, false, "destroyed by another program"},
    {"WindowDestroyedWhileHeld", &XClient::destroy, true, "destroyed by another program"},
    {"ConnectionKilled", &XClient::killOwner, false, "lost the connection to the X server"},
    {"ConnectionKilledWhileHeld", &XClient::killOwner, true, "lost the connection to the X server"},
};

class ViewerLoss : public testing::TestWithParam<std::tuple<ViewerFacts, LossCase>> {};

TEST_P(ViewerLoss, EndsWithOneLineAndStatusOne)
{
    const auto &[facts, loss] = GetParam();
    LaunchOptions options;
    options.holdAfterIdles = loss.held ? 3 : 0;
    ViewerRun run(facts, options);
    if (loss.held)
        run.waitHeld();
    else
        run.waitFrames(2);
    (run.x().*loss.act)(run.window());

    const std::optional<ExitStatus> status = run.process().waitFor(frameTimeout);
    ASSERT_TRUE(status) << "still running " << frameTimeout.count() << " s after the window was taken away\n"
                        << run.diagnostics();
    EXPECT_TRUE(status->exited && status->code == 1)
        << "expected exit status 1, got " << status->describe() << "\n" << run.diagnostics();
    const std::string err = run.process().standardError();
    const std::string expected = facts.name + ": ";
    EXPECT_EQ(err.rfind(expected, 0), 0u) << "expected one line beginning \"" << expected << "\", got \""
                                         << err << "\"";
    EXPECT_NE(err.find(loss.lineMentions), std::string::npos)
        << "expected the line to say \"" << loss.lineMentions << "\", got \"" << err << "\"";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "expected one line, got \"" << err << "\"";
    EXPECT_EQ(err.find("X Error of failed request"), std::string::npos) << "Xlib's own report: " << err;
}

INSTANTIATE_TEST_SUITE_P(
    Viewers, ViewerLoss, testing::Combine(testing::ValuesIn(allViewers()), testing::ValuesIn(lossCases)),
    [](const testing::TestParamInfo<std::tuple<ViewerFacts, LossCase>> &param) {
        return std::get<0>(param.param).name + "_" + std::get<1>(param.param).name;
    });

// A GL context the server will not give: Xvfb gives no indirect one unless
// started with +iglx, which the harness does not do, and -indirect asks for
// nothing else. freeglut's line alone, status 1: nothing after it about the
// window it had begun.
class ViewerWithoutContext : public testing::TestWithParam<ViewerFacts> {};

TEST_P(ViewerWithoutContext, EndsWithFreeglutsOneLine)
{
    const ViewerFacts &facts = GetParam();
    PrivateXServer server;
    std::vector<std::string> env = viewerEnvironment();
    setVariable(env, "DISPLAY", server.displayName());
    std::vector<std::string> argv = commandOf(facts);
    argv.push_back("-indirect");
    ChildProcess program(argv, env);

    const std::optional<ExitStatus> status = program.waitFor(std::chrono::seconds(20));
    ASSERT_TRUE(status) << "still running 20 s after start with -indirect; does the server give indirect "
                           "contexts? (its options are in harness/window/x_server.cpp)";
    EXPECT_TRUE(status->exited && status->code == 1) << "expected exit status 1, got " << status->describe();
    const std::string err = program.standardError();
    const std::string expected = "freeglut (" + facts.name + "): Unable to create OpenGL";
    EXPECT_EQ(err.rfind(expected, 0), 0u) << "expected one line beginning \"" << expected << "\", got \"" << err
                                          << "\"";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1)
        << "expected one line, got \"" << err << "\" (the end after freeglut's error is in freeglut/glut_errors.cpp)";
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewerWithoutContext, testing::ValuesIn(allViewers()), viewerTestName);

// GLUT's command-line options.
struct OptionCase {
    std::string name;
    std::vector<std::string> arguments;
    bool displayInEnvironment;
    bool runs;                         // false: exits with the status below and a message
    std::optional<Geometry> position;  // where a running window must be; its size is the program's
    int status;                        // for one that exits: 2 for a bad command line
    std::string messageMentions;       // for one that exits
};

void PrintTo(const OptionCase &c, std::ostream *out)
{
    *out << c.name;
}

// A command line refused is status 2 and names the argument; GLUT's own
// failures to start (no display) are status 1.
const std::vector<OptionCase> optionCases{
    {"GeometryPlacesTheWindow", {"-geometry", "+50+60"}, true, true, Geometry{50, 60, 0, 0}, 0, ""},
    {"GeometryWithASizePlacesTheWindow", {"-geometry", "800x800-0+40"}, true, true, std::nullopt, 0, ""},
    {"DisplayOptionChoosesTheServer", {"-display", displayPlaceholder}, false, true, std::nullopt, 0, ""},
    {"FlagsAreTaken", {"-iconic", "-sync", "-gldebug", "-direct"}, true, true, std::nullopt, 0, ""},
    {"UnknownOptionIsNamed", {"--frobnicate"}, true, false, std::nullopt, 2, "unknown option '--frobnicate'"},
    {"UnknownShortOptionIsNamed", {"-bogus"}, true, false, std::nullopt, 2, "unknown option '-bogus'"},
    {"StrayWordIsNamed", {"foo"}, true, false, std::nullopt, 2, "unexpected argument 'foo'"},
    {"StrayWordAfterGoodOptionsIsNamed", {"-geometry", "+1+1", "-iconic", "extra", "words"}, true, false,
     std::nullopt, 2, "'extra'"},
    {"MalformedGeometryIsNamed", {"-geometry", "bogus"}, true, false, std::nullopt, 2, "'bogus'"},
    {"GeometryWithHalfASizeIsNamed", {"-geometry", "800x"}, true, false, std::nullopt, 2, "'800x'"},
    {"GeometryWithoutValueIsRefused", {"-geometry"}, true, false, std::nullopt, 2, "'-geometry' needs a value"},
    {"DisplayWithoutValueIsRefused", {"-display"}, true, false, std::nullopt, 2, "'-display' needs a value"},
    {"DirectWithIndirectIsRefused", {"-direct", "-indirect"}, true, false, std::nullopt, 2, "'-direct'"},
    // Named from the words alone, before GLUT looks for a display.
    {"UnknownOptionWithoutADisplayIsNamed", {"--frob"}, false, false, std::nullopt, 2, "unknown option '--frob'"},
    {"StrayWordWithoutADisplayIsNamed", {"hello"}, false, false, std::nullopt, 2, "unexpected argument 'hello'"},
    {"MalformedGeometryWithoutADisplayIsNamed", {"-geometry", "banana"}, false, false, std::nullopt, 2, "'banana'"},
    {"GeometryWithoutValueWithoutADisplayIsRefused", {"-geometry"}, false, false, std::nullopt, 2,
     "'-geometry' needs a value"},
    // --help and --version are refused beside a word that would be refused alone.
    {"VersionWithAStrayWordIsRefused", {"--version", "extra"}, false, false, std::nullopt, 2, "'extra'"},
    {"HelpAfterAStrayWordIsRefused", {"extra", "--help"}, true, false, std::nullopt, 2, "'extra'"},
    {"HelpBeforeAnUnknownOptionIsRefused", {"--help", "-bogus"}, true, false, std::nullopt, 2, "'-bogus'"},
    // Control bytes come out as escapes, and a long argument cut short.
    {"ControlBytesAreShownAsEscapes", {"\x1b[2J\n"}, true, false, std::nullopt, 2, "'\\x1b[2J\\n'"},
    {"LongArgumentIsCutShort", {std::string(100000, 'A')}, true, false, std::nullopt, 2,
     "'" + std::string(64, 'A') + "...' (100000 bytes)"},
    // No server takes a display number this high: -displayfd counts up from 0.
    {"UnreachableDisplayIsReported", {"-display", ":64999"}, false, false, std::nullopt, 1, ":64999"},
    {"NoDisplayAtAllIsReported", {}, false, false, std::nullopt, 1, "display"},
};

class ViewerOptions : public testing::TestWithParam<std::tuple<ViewerFacts, OptionCase>> {};

TEST_P(ViewerOptions, TakeEffectOrAreRefused)
{
    const auto &[facts, option] = GetParam();
    if (option.runs) {
        // Without a position of its own the window goes where it goes with
        // no arguments at all.
        Geometry want{};
        if (option.position) {
            want = *option.position;
        } else {
            ViewerRun plain(facts);
            want = plain.x().geometry(plain.window());
        }

        LaunchOptions launch;
        launch.arguments = option.arguments;
        launch.displayInEnvironment = option.displayInEnvironment;
        ViewerRun run(facts, launch);
        const Geometry g = run.x().geometry(run.window());
        EXPECT_EQ(g.width, facts.width) << "window is " << g.describe() << " (size from " << facts.factsFile << ")";
        EXPECT_EQ(g.height, facts.height) << "window is " << g.describe() << " (size from " << facts.factsFile << ")";
        if (option.position || option.arguments.empty() || option.arguments[0] != "-geometry") {
            EXPECT_EQ(g.x, want.x) << "window is " << g.describe();
            EXPECT_EQ(g.y, want.y) << "window is " << g.describe();
        }
        run.place();
        EXPECT_TRUE(showsScene(run.freshGrab(), facts));
        EXPECT_TRUE(keepsMoving(run));
        return;
    }

    PrivateXServer server;
    XClient watcher(server.displayName());
    watcher.watchNewWindows();
    std::vector<std::string> env = viewerEnvironment();
    if (option.displayInEnvironment)
        setVariable(env, "DISPLAY", server.displayName());
    std::vector<std::string> argv = commandOf(facts);
    for (const std::string &a : option.arguments)
        argv.push_back(a == displayPlaceholder ? server.displayName() : a);
    ChildProcess program(argv, env);

    const std::optional<ExitStatus> status = program.waitFor(std::chrono::seconds(20));
    ASSERT_TRUE(status) << "still running 20 s after start: " << program.commandLine();
    EXPECT_TRUE(status->exited && status->code == option.status)
        << "expected exit status " << option.status << ", got " << status->describe();
    const std::string err = program.standardError();
    EXPECT_NE(err.find(option.messageMentions), std::string::npos)
        << "expected a message mentioning \"" << option.messageMentions << "\" on stderr, got \"" << err
        << "\"";
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "expected one line, got \"" << err << "\"";
    if (option.status == 2) {
        EXPECT_EQ(err.rfind(facts.name + ": ", 0), 0u) << "expected the program's name first: " << err;
    }
    EXPECT_EQ(watcher.windowsMade(), 0u) << "windows made on the server by " << program.commandLine();
}

INSTANTIATE_TEST_SUITE_P(
    Viewers, ViewerOptions, testing::Combine(testing::ValuesIn(allViewers()), testing::ValuesIn(optionCases)),
    [](const testing::TestParamInfo<std::tuple<ViewerFacts, OptionCase>> &param) {
        return std::get<0>(param.param).name + "_" + std::get<1>(param.param).name;
    });

}  // namespace
}  // namespace window_harness
