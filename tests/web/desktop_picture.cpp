// The desktop program's picture after a given course of idle calls and keys,
// for the browser tests to compare the page with: the program runs on its own
// Xvfb with the probe, which holds the orbit after each count of idle calls.
// usage: web_desktop_picture PROGRAM OUT.ppm IDLES [KEYS IDLES]...
#include "viewer_run.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

using namespace window_harness;

std::uint64_t count(const char *text)
{
    char *end = nullptr;
    const unsigned long long n = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || n == 0)
        throw std::invalid_argument(std::string("not a positive idle count: ") + text);
    return n;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: web_desktop_picture PROGRAM OUT.ppm IDLES [KEYS IDLES]...\n");
        return 2;
    }
    try {
        const std::string program = argv[1];
        const ViewerFacts *named = viewerNamed(program);
        if (!named)
            throw std::invalid_argument("no such program: " + program + " (the programs: " + viewerNames() + ")");
        const ViewerFacts &facts = *named;

        std::uint64_t total = count(argv[3]);
        // Placed wholly on the screen, where the server can hand out its pixels.
        ViewerRun run(facts, LaunchOptions{.arguments = {"-geometry", "+10+10"}, .holdAfterIdles = total});
        run.waitHeld();
        for (int i = 4; i + 1 < argc; i += 2) {
            run.typeHeld(argv[i]);
            total += count(argv[i + 1]);
            run.holdAfter(total);
            run.waitHeld();
        }
        const LookAt view = run.lastLookAt();
        run.heldGrab().save(argv[2]);
        // The camera the picture shows, for the test's messages.
        std::printf("idles %llu look-at", static_cast<unsigned long long>(run.idles()));
        for (double v : view)
            std::printf(" %.9g", v);
        std::printf("\n");
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "web_desktop_picture: %s\n", e.what());
        return 1;
    }
}
