// viewer_facts: makes every file the build makes from the facts tables, each
// from its template, reading the tables once.
// usage: viewer_facts PROJECT_TABLE [--for PROGRAM] TEMPLATE OUTPUT ...
#include "model.h"
#include "render.h"

#include <cstdio>
#include <filesystem>

namespace {

// Drives the run: loads the tables, then walks the arguments as pairs of template and output,
// rendering and writing one pair before going on to the next. A pair may have --for and a
// program's name before it, and names in its template are then looked up in that program first and
// in the whole table after. The exit code is 2 for wrong arguments and 1 for a caught exception.
// Arguments are checked as they are reached, so outputs ahead of a bad one have already been
// written.
const char *const usage = "usage: viewer_facts PROJECT_TABLE [--for PROGRAM] TEMPLATE OUTPUT ...";

void say(const std::string &line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

void writeFile(const std::string &path, const std::string &text)
{
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    // Written beside it and renamed, so a failed run leaves no half file.
    const std::string part = path + ".part";
    std::FILE *out = std::fopen(part.c_str(), "wb");
    const bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fwrite may only fill a buffer, so a full disk can show first at fclose; both results are
    // checked before the rename.
    if (out && std::fclose(out) != 0)
        throw facts::TemplateError(path + ": cannot be written");
    if (!written)
        throw facts::TemplateError(path + ": cannot be written");
    std::filesystem::rename(part, path);
}

// Relies on loadTables having put records with a program member under programs. The result points
// into root.
const facts::Value *programNamed(const facts::Value &root, const std::string &name)
{
    for (const facts::Value &p : root.find("programs")->items)
        if (p.find("program")->text == name)
            return &p;
    return nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        say(usage);
        return 2;
    }
    try {
        const facts::Value root = facts::loadTables(argv[1]);
        for (int i = 2; i < argc;) {
            // Set afresh for each pair: in --for x T1 O1 T2 O2, T2 is rendered from root alone.
            const facts::Value *program = nullptr;
            if (std::string(argv[i]) == "--for") {
                if (i + 1 >= argc) {
                    say(std::string("viewer_facts: --for needs a program's name\n") + usage);
                    return 2;
                }
                program = programNamed(root, argv[i + 1]);
                if (!program) {
                    say(std::string("viewer_facts: ") + argv[i + 1] + " is not a program of " + argv[1]);
                    return 2;
                }
                i += 2;
            }
            if (i + 1 >= argc) {
                say(std::string("viewer_facts: ") + (i < argc ? argv[i] : "--for") + " has no output named after it\n" +
                    usage);
                return 2;
            }
            const std::string templ = argv[i], output = argv[i + 1];
            i += 2;
            const std::string text = facts::readFile(templ);
            const facts::Format format = facts::formatOfTemplate(templ);
            writeFile(output, program ? facts::render(text, templ, format, *program, {&root})
                                      : facts::render(text, templ, format, root));
        }
    } catch (const std::exception &e) {
        say(std::string("viewer_facts: ") + e.what());
        return 1;
    }
    return 0;
}
