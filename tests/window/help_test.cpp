// --help and --version of the real programs: answered on standard output
// with status 0, with no display at all and with one that gets no window;
// and the manual page the usage names, where the program runs from.
#include "picture_checks.h"
#include "viewer_run.h"
#include "viewer_facts_table.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace window_harness {
namespace {

// The viewer's own table, as made into the header; null if the header has
// none of that name.
const facts::Viewer *tableOf(const ViewerFacts &facts)
{
    for (const facts::Viewer *v : facts::viewers)
        if (facts.name == v->program)
            return v;
    return nullptr;
}

// The options freeglut 3.4's glutInit reads (its fg_init.c).
const char *const glutOptionNames[] = {"-display", "-geometry", "-iconic", "-direct",
                                       "-indirect", "-gldebug", "-sync"};

// The command the usage's last line gives for the manual, or "(none)".
std::string manualLine(const std::string &usage)
{
    const std::string lead = "\nThe manual: ";
    const size_t at = usage.rfind(lead);
    if (at == std::string::npos)
        return "(none)";
    const size_t from = at + lead.size();
    return usage.substr(from, usage.find('\n', from) - from);
}

// The page the build made, which a program run from the build tree names.
std::string builtPage(const ViewerFacts &facts)
{
    return VIEWERS_MADE_DIR "/man/" + facts.name + ".1";
}

struct AnswerCase {
    const char *name;
    std::vector<std::string> arguments;
    bool withDisplay;  // false: no DISPLAY, no server
    bool help;         // false: the version
};

// GoogleTest finds this overload when it prints the test parameter; without it a failure would
// show the struct as raw bytes.
void PrintTo(const AnswerCase &c, std::ostream *out)
{
    *out << c.name;
}

const AnswerCase answerCases[] = {
    {"HelpWithoutADisplay", {"--help"}, false, true},
    {"VersionWithoutADisplay", {"--version"}, false, false},
    {"HelpAfterGlutOptions", {"-geometry", "+5+5", "--help"}, true, true},
    {"VersionBeforeHelp", {"--version", "--help"}, true, false},
};

class ProgramAnswers : public testing::TestWithParam<std::tuple<ViewerFacts, AnswerCase>> {};

TEST_P(ProgramAnswers, OnStandardOutputWithStatusZeroAndNoWindow)
{
    const auto &[facts, answer] = GetParam();
    std::optional<PrivateXServer> server;
    std::optional<XClient> watcher;
    std::vector<std::string> env = viewerEnvironment();
    if (answer.withDisplay) {
        server.emplace();
        watcher.emplace(server->displayName());
        watcher->watchNewWindows();
        setVariable(env, "DISPLAY", server->displayName());
    }
    std::vector<std::string> argv = commandOf(facts);
    argv.insert(argv.end(), answer.arguments.begin(), answer.arguments.end());
    ChildProcess program(argv, env);
    const std::optional<ExitStatus> status = program.waitFor(std::chrono::seconds(20));
    ASSERT_TRUE(status) << "still running 20 s after start: " << program.commandLine();
    EXPECT_TRUE(status->succeeded()) << "expected exit status 0, got " << status->describe();
    EXPECT_EQ(program.standardError(), "") << program.commandLine();
    const std::string out = program.standardOutput();

    if (!answer.help) {
        EXPECT_EQ(out, facts.name + " " VIEWERS_VERSION "\n") << "the project's version, in CMakeLists.txt";
    } else {
        EXPECT_EQ(out.rfind("usage: " + facts.name + " ", 0), 0u) << out;
        for (const char *option : glutOptionNames)
            EXPECT_NE(out.find(std::string("  ") + option), std::string::npos)
                << "GLUT's option " << option << " missing from:\n" << out;
        const facts::Viewer *found = tableOf(facts);
        ASSERT_NE(found, nullptr) << "no table for " << facts.name << " in the made viewer_facts_table.h ("
                                  << facts.name << "/facts.json, listed in viewers.json)";
        const facts::Viewer &table = *found;
        for (const facts::Key &key : table.keys)
            EXPECT_NE(out.find(std::string(" ") + key.key), std::string::npos)
                << "key " << key.key << " (" << table.file << ") missing from:\n" << out;
        for (const facts::Key &key : table.keys)
            EXPECT_NE(out.find(key.words), std::string::npos)
                << "\"" << key.words << "\" (" << table.file << ") missing from:\n" << out;
        EXPECT_EQ(manualLine(out), "man -l " + builtPage(facts))
            << "the manual's place (linux/manual_place.cpp) in:\n" << out;
    }
    if (watcher) {
        EXPECT_EQ(watcher->windowsMade(), 0u) << "windows made by " << program.commandLine();
    }
}

// Installed with its page under a prefix of its own, the program names that
// page; copied away from every page, it names none.
class InstalledProgram : public testing::TestWithParam<ViewerFacts> {};

TEST_P(InstalledProgram, NamesThePageInstalledBesideIt)
{
    const ViewerFacts &facts = GetParam();
    if (!facts.launcher.empty())
        GTEST_SKIP() << "the program runs through a launcher (" << facts.launcher.front()
                     << "), whose own folder is not the program's";
    const std::filesystem::path prefix = std::filesystem::path(testing::TempDir()) /
                                         ("installed " + facts.name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(prefix);
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share/man/man1");
    std::filesystem::copy_file(facts.program, prefix / "bin" / facts.name);
    const std::filesystem::path page = prefix / "share/man/man1" / (facts.name + ".1.gz");
    std::filesystem::copy_file(builtPage(facts), page);  // the name is what is looked for

    const auto usageOf = [&](const std::filesystem::path &program) {
        ChildProcess run({program.string(), "--help"}, viewerEnvironment());
        const std::optional<ExitStatus> status = run.waitFor(std::chrono::seconds(20));
        EXPECT_TRUE(status && status->succeeded()) << run.commandLine();
        return run.standardOutput();
    };
    const std::string installed = usageOf(prefix / "bin" / facts.name);
    std::filesystem::remove(page);
    const std::string alone = usageOf(prefix / "bin" / facts.name);
    std::filesystem::remove_all(prefix);

    EXPECT_EQ(manualLine(installed), "man -l '" + page.string() + "'")
        << "the manual's place (linux/manual_place.cpp) in:\n" << installed;
    EXPECT_EQ(manualLine(alone), "(none)") << "the manual's place (linux/manual_place.cpp) in:\n" << alone;
}

INSTANTIATE_TEST_SUITE_P(Viewers, InstalledProgram, testing::ValuesIn(allViewers()), viewerTestName);

INSTANTIATE_TEST_SUITE_P(
    Viewers, ProgramAnswers, testing::Combine(testing::ValuesIn(allViewers()), testing::ValuesIn(answerCases)),
    [](const testing::TestParamInfo<std::tuple<ViewerFacts, AnswerCase>> &param) {
        // Gives names such as blockscene_HelpWithoutADisplay; GoogleTest needs them unique, in
        // letters, digits and underscores.
        return std::get<0>(param.param).name + "_" + std::get<1>(param.param).name;
    });

}  // namespace
}  // namespace window_harness
