// viewer_facts: makes every file the build makes from the facts tables, each
// from its template, reading the tables once.
// usage: viewer_facts PROJECT_TABLE [--for PROGRAM] TEMPLATE OUTPUT ...
#include "model.h"
#include "render.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

const char *const usage = "usage: viewer_facts PROJECT_TABLE [--for PROGRAM] TEMPLATE OUTPUT ...";

std::string readTemplate(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw facts::TemplateError(path + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    // Written beside it and renamed, so a failed run leaves no half file.
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush())
            throw facts::TemplateError(path + ": cannot be written");
    }
    std::filesystem::rename(part, path);
}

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
        std::cerr << usage << "\n";
        return 2;
    }
    try {
        const facts::Value root = facts::loadTables(argv[1]);
        for (int i = 2; i < argc;) {
            const facts::Value *program = nullptr;
            if (std::string(argv[i]) == "--for") {
                if (i + 1 >= argc) {
                    std::cerr << "viewer_facts: --for needs a program's name\n" << usage << "\n";
                    return 2;
                }
                program = programNamed(root, argv[i + 1]);
                if (!program) {
                    std::cerr << "viewer_facts: " << argv[i + 1] << " is not a program of " << argv[1] << "\n";
                    return 2;
                }
                i += 2;
            }
            if (i + 1 >= argc) {
                std::cerr << "viewer_facts: " << (i < argc ? argv[i] : "--for") << " has no output named after it\n"
                          << usage << "\n";
                return 2;
            }
            const std::string templ = argv[i], output = argv[i + 1];
            i += 2;
            const std::string text = readTemplate(templ);
            const facts::Format format = facts::formatOfTemplate(templ);
            writeFile(output, program ? facts::render(text, templ, format, *program, {&root})
                                      : facts::render(text, templ, format, root));
        }
    } catch (const std::exception &e) {
        std::cerr << "viewer_facts: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
