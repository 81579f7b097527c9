// Random key bursts through a program's own handlers, checking the look-at
// of the frame drawn after each burst.
#pragma once

#include "expected_calls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>

struct ProgramHandlers {
    std::string letters;  // the program's own keys; half the presses use them
    void (*start)();      // puts the camera in its initial state
    void (*keyboard)(unsigned char, int, int);
    void (*idle)();
    void (*display)();
    std::function<std::string()> describeCamera;
};

// Bursts of keys between runs of idle calls, as a long spell of use might give
// them; every frame drawn must have finite arguments and a defined view.
inline void expectRandomKeysKeepTheViewDefined(const ProgramHandlers &h)
{
    using gl_recorder::calls;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        h.start();
        std::mt19937 random(seed);
        for (int burst = 0; burst < 2000; ++burst) {
            const int keys = int(random() % 40), idles = int(random() % 60) + 1;
            for (int k = 0; k < keys; ++k) {
                const auto pick = std::uint32_t(random());
                const std::uint32_t key =
                    pick % 2 ? std::uint32_t(h.letters[(pick / 2) % h.letters.size()]) : pick / 2 % 256;
                h.keyboard(static_cast<unsigned char>(key), 0, 0);
            }
            for (int k = 0; k < idles; ++k)
                h.idle();
            gl_recorder::reset();
            h.display();
            ASSERT_GT(calls().size(), 5u);
            ASSERT_TRUE(expected::viewIsDefined(calls()[4]))
                << "seed " << seed << ", burst " << burst << ": "
                << gl_recorder::describe(calls()[4]) << "\n"
                << h.describeCamera();
        }
    }
}
