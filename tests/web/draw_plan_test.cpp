// The browser build's plan of a frame's draws (web/gl/draw_plan.c), on the
// desktop: which runs become one draw, the chunks of matrices, each vertex's
// slot, when a plan made for one frame still draws the next, and the
// comparison of bytes it makes that judgement with.
#include "web/gl/draw_plan.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char *where = "web/gl/draw_plan.c";

// A source of vertices numbered by x, 10 to 10 + n - 1, whose indices are
// given: a copied vertex tells by its x which one it was.
struct Source {
    std::vector<Vertex> v;
    std::vector<uint32_t> index;
    Vertices view() const
    {
        // The view borrows the vectors' storage, so it holds only while the Source lives and its
        // vectors do not grow. The casts are needed because Vertices has pointers to non-const
        // data.
        return Vertices{const_cast<Vertex *>(v.data()), v.size(), v.size(),
                        const_cast<uint32_t *>(index.data()), index.size(), index.size()};
    }
};

Source numbered(size_t n, std::vector<uint32_t> index)
{
    Source s;
    // Every vertex has the same four colour values, 1 to 4, so a copied one can be recognised by a
    // 4 in rgba[3].
    for (size_t i = 0; i < n; ++i)
        s.v.push_back(Vertex{float(10 + i), 0, 0, {1, 2, 3, 4}});
    s.index = std::move(index);
    return s;
}

Run draw(unsigned mode, int source, uint32_t first, uint32_t count, uint32_t matrix,
         float pointSize = 1, int depthTest = 1)
{
    // Fields not set below start at zero, clear among them, which is what marks the run as a draw.
    Run r{};
    r.mode = mode;
    r.source = source;
    r.first = first;
    r.count = count;
    r.matrix = matrix;
    r.pointSize = pointSize;
    r.depthTest = depthTest;
    return r;
}

Run clear(float red)
{
    // Mode, count and matrix stay zero, since a clear draws no vertices.
    Run r{};
    r.clear = 1;
    r.clearMask = 0x4100;
    r.clearColour[0] = red;
    return r;
}

// A plan's steps as text: C for a clear of run r ("C2"), M first+count for
// a chunk of matrices ("M0+3"), and for a draw its kind (P, L, T), its first
// index and count ("T0+9"), with the point size of points ("P3+1@5") and "~"
// where the depth test is off.
std::string steps(const Plan &plan)
{
    std::string text;
    for (size_t i = 0; i < plan.stepCount; ++i) {
        const Step &s = plan.steps[i];
        if (!text.empty())
            text += ' ';
        switch (s.kind) {
        case STEP_CLEAR:
            text += "C" + std::to_string(s.run);
            break;
        case STEP_MATRICES:
            text += "M" + std::to_string(s.first) + "+" + std::to_string(s.count);
            break;
        case STEP_DRAW:
            // Every mode other than points and lines is written as T, so this text cannot tell
            // other kinds from triangles.
            text += s.mode == GL_POINTS ? "P" : s.mode == GL_LINES ? "L" : "T";
            text += std::to_string(s.first) + "+" + std::to_string(s.count);
            if (s.mode == GL_POINTS)
                text += "@" + std::to_string(int(s.pointSize));
            if (!s.depthTest)
                text += "~";
            break;
        }
    }
    return text;
}

// The plan's vertices as (which source vertex, slot), and its indices.
std::string vertices(const Plan &plan)
{
    std::string text;
    // numbered() starts x at 10, so x = 13 in slot 1 reads "3/1". The text does not say whether a
    // vertex came from the store or the frame.
    for (size_t i = 0; i < plan.count; ++i)
        text += (i ? " " : "") + std::to_string(int(plan.v[i].x) - 10) + "/" +
            std::to_string(plan.v[i].slot[0]);
    return text;
}

std::string indices(const Plan &plan)
{
    std::string text;
    for (size_t i = 0; i < plan.indexCount; ++i)
        text += (i ? " " : "") + std::to_string(plan.index[i]);
    return text;
}

// Owns the plan's arrays. Copying is ruled out because two owners would free the same arrays
// twice, and the plan starts zeroed so that free gets null for whatever was never allocated.
struct PlanOf {
    Plan plan{};
    PlanOf() = default;
    PlanOf(const PlanOf &) = delete;
    PlanOf &operator=(const PlanOf &) = delete;
    ~PlanOf()
    {
        std::free(plan.runs);
        std::free(plan.frameVertices.v);
        std::free(plan.frameVertices.index);
        std::free(plan.steps);
        std::free(plan.v);
        std::free(plan.index);
    }
};

// A frame of three triangles in the store (vertices 0-2, 3-5, 0-2 again),
// a line from the frame's own vertices, and points.
const Source store = numbered(6, {0, 1, 2, 3, 4, 5});
// The indices run backwards, so a plan that ignored them would show: a run of the first two reads
// 2 and 1, copies vertices 1 and 2, and gets the indices "1 0".
const Source frameOwn = numbered(3, {2, 1, 0});

struct Case {
    const char *what;
    std::vector<::Run> runs;
    int slots;
    const char *steps, *vertices, *indices;
};

// In the case of the line between triangles, the first triangle fills places 0 to 2 in slot 0. The
// line reads frame indices 2 and 1, so frame vertices 1 and 2 go to places 3 and 4 and its indices
// become 4 3. The last triangle starts at place 5 with matrix 1, hence slot 1 and the step T5+3.
TEST(DrawPlan, JoinsLikeRunsWhateverTheirMatricesAndKeepsTheDrawOrder)
{
    // A slot is the run's matrix less the first matrix of its chunk: with two slots, matrix 2
    // opens the chunk M2+1 and gets slot 0. Matrix 1 after matrix 3 would come out below zero, so
    // it needs a new chunk. Vertices are not shared between runs: the two joined lines both use
    // store vertex 4, and it is copied twice. C3 counts the empty run, because a clear is named by
    // its place in the frame's runs.
    const Case cases[] = {
        {"three triangles under three matrices: one chunk, one draw",
         {draw(GL_TRIANGLES, STORED_VERTICES, 0, 3, 0), draw(GL_TRIANGLES, STORED_VERTICES, 3, 3, 1),
          draw(GL_TRIANGLES, STORED_VERTICES, 0, 3, 2)},
         8, "M0+3 T0+9", "0/0 1/0 2/0 3/1 4/1 5/1 0/2 1/2 2/2", "0 1 2 3 4 5 6 7 8"},
        {"a line between triangles parts them, in order",
         {draw(GL_TRIANGLES, STORED_VERTICES, 0, 3, 0), draw(GL_LINES, FRAME_VERTICES, 0, 2, 0),
          draw(GL_TRIANGLES, STORED_VERTICES, 3, 3, 1)},
         8, "M0+2 T0+3 L3+2 T5+3", "0/0 1/0 2/0 1/0 2/0 3/1 4/1 5/1", "0 1 2 4 3 5 6 7"},
        {"more matrices than slots: a chunk for each two, slots counted from each chunk's first",
         {draw(GL_TRIANGLES, STORED_VERTICES, 0, 3, 0), draw(GL_TRIANGLES, STORED_VERTICES, 3, 3, 1),
          draw(GL_TRIANGLES, STORED_VERTICES, 0, 3, 2)},
         2, "M0+2 T0+6 M2+1 T6+3", "0/0 1/0 2/0 3/1 4/1 5/1 0/0 1/0 2/0", "0 1 2 3 4 5 6 7 8"},
        {"a clear parts draws, not chunks, and is drawn as its own run; an empty run is left out",
         {clear(1), draw(GL_LINES, FRAME_VERTICES, 0, 2, 0), draw(GL_TRIANGLES, STORED_VERTICES, 0, 0, 1),
          clear(0), draw(GL_LINES, FRAME_VERTICES, 1, 2, 1)},
         8, "C0 M0+2 L0+2 C3 L2+2", "1/0 2/0 0/1 1/1", "1 0 3 2"},
        {"points join only at the same size; lines at any",
         {draw(GL_POINTS, STORED_VERTICES, 0, 1, 0, 5), draw(GL_POINTS, STORED_VERTICES, 1, 1, 0, 5),
          draw(GL_POINTS, STORED_VERTICES, 2, 1, 0, 2), draw(GL_LINES, STORED_VERTICES, 3, 2, 0, 5),
          draw(GL_LINES, STORED_VERTICES, 4, 2, 0, 2)},
         8, "M0+1 P0+2@5 P2+1@2 L3+4", "0/0 1/0 2/0 3/0 4/0 4/0 5/0", "0 1 2 3 4 5 6"},
        {"the depth test turned off parts draws",
         {draw(GL_TRIANGLES, STORED_VERTICES, 0, 3, 0), draw(GL_TRIANGLES, STORED_VERTICES, 3, 3, 0, 1, 0)},
         8, "M0+1 T0+3 T3+3~", "0/0 1/0 2/0 3/0 4/0 5/0", "0 1 2 3 4 5"},
        {"matrices numbered back from a later one start a chunk of their own",
         {draw(GL_LINES, FRAME_VERTICES, 0, 2, 3), draw(GL_LINES, FRAME_VERTICES, 1, 2, 1)},
         8, "M3+1 L0+2 M1+1 L2+2", "1/0 2/0 0/0 1/0", "1 0 3 2"},
    };
    for (const Case &c : cases) {
        // A new plan for each case, so nothing carries over from the one before.
        PlanOf p;
        const Vertices s = store.view(), f = frameOwn.view();
        makePlan(&p.plan, c.runs.data(), c.runs.size(), &f, &s, 7, c.slots);
        EXPECT_EQ(steps(p.plan), c.steps) << c.what << " (made by " << where << ")";
        EXPECT_EQ(vertices(p.plan), c.vertices) << c.what << ": vertices as source/slot";
        EXPECT_EQ(indices(p.plan), c.indices) << c.what << ": indices";
    }
}

TEST(DrawPlan, CopiesEachRunsVerticesFromItsLeastToItsGreatestIndex)
{
    // Indices 5 3 4 of a source of 7: vertices 3 to 5 copied, the indices
    // counted from the copy; a later run's from after it.
    const Source s = numbered(7, {5, 3, 4, 6, 6});
    const Vertices sv = s.view(), none{};
    // The leading :: is needed inside a test body, where plain Run would find the member function
    // of testing::Test.
    const std::vector<::Run> runs = {draw(GL_TRIANGLES, STORED_VERTICES, 0, 3, 0),
                                   draw(GL_LINES, STORED_VERTICES, 3, 2, 0)};
    PlanOf p;
    makePlan(&p.plan, runs.data(), runs.size(), &none, &sv, 0, 4);
    // The first run's least index is 3, so 5 3 4 become 2 0 1. The second run uses vertex 6 twice:
    // it is copied once, to place 3, and both indices are 3.
    EXPECT_EQ(vertices(p.plan), "3/0 4/0 5/0 6/0") << where;
    EXPECT_EQ(indices(p.plan), "2 0 1 3 3") << where;
    EXPECT_EQ(p.plan.v[0].rgba[3], 4) << "colours copied with the vertices";
}

TEST(DrawPlan, FitsTheNextFrameUntilItsRunsVerticesOrStoreDiffer)
{
    const std::vector<::Run> runs = {clear(1), draw(GL_TRIANGLES, STORED_VERTICES, 0, 3, 0),
                                   draw(GL_LINES, FRAME_VERTICES, 0, 2, 1),
                                   draw(GL_POINTS, STORED_VERTICES, 3, 1, 1, 5)};
    const Vertices sv = store.view(), fv = frameOwn.view();
    PlanOf p;
    makePlan(&p.plan, runs.data(), runs.size(), &fv, &sv, 7, 8);
    // Nothing below would mean much if the unchanged frame did not fit, so a failure here ends the
    // test. The store is represented only by its generation, 7, while the frame's own vertices are
    // handed over to be compared.
    ASSERT_TRUE(planFits(&p.plan, runs.data(), runs.size(), &fv, 7)) << "the frame it was made for";

    struct Change {
        const char *what;
        void (*change)(std::vector<::Run> &, Source &, unsigned &);
        bool fits;
    };
    // The two changes that still fit are ones the steps do not depend on: a clear step only names
    // its run, and lines join at any point size. A frame vertex appended at the end counts as a
    // difference even though no run draws it.
    const Change changes[] = {
        {"another clear colour and mask", [](auto &r, auto &, auto &) { r[0] = clear(0.5f); r[0].clearMask = 0x100; }, true},
        {"a line's point size", [](auto &r, auto &, auto &) { r[2].pointSize = 9; }, true},
        {"a point's size", [](auto &r, auto &, auto &) { r[3].pointSize = 9; }, false},
        {"a run's matrix", [](auto &r, auto &, auto &) { r[1].matrix = 1; }, false},
        {"a run's first index", [](auto &r, auto &, auto &) { r[1].first = 3; }, false},
        {"a run's count", [](auto &r, auto &, auto &) { r[2].count = 1; }, false},
        {"a run's kind", [](auto &r, auto &, auto &) { r[2].mode = GL_POINTS; }, false},
        {"a run's source", [](auto &r, auto &, auto &) { r[2].source = STORED_VERTICES; }, false},
        {"the depth test", [](auto &r, auto &, auto &) { r[1].depthTest = 0; }, false},
        {"a clear in place of a draw", [](auto &r, auto &, auto &) { r[1] = clear(1); }, false},
        {"one run more", [](auto &r, auto &, auto &) { r.push_back(clear(1)); }, false},
        {"one run fewer", [](auto &r, auto &, auto &) { r.pop_back(); }, false},
        {"a frame vertex moved", [](auto &, auto &f, auto &) { f.v[1].y = 1; }, false},
        {"a frame vertex's colour", [](auto &, auto &f, auto &) { f.v[0].rgba[0] = 0; }, false},
        {"a frame index", [](auto &, auto &f, auto &) { f.index[0] = 1; }, false},
        {"a frame vertex more", [](auto &, auto &f, auto &) { f.v.push_back(f.v[0]); }, false},
        {"the store emptied and filled again", [](auto &, auto &, auto &g) { ++g; }, false},
    };
    for (const Change &c : changes) {
        // Each change works on fresh copies, so exactly one thing differs from the frame the plan
        // was made for.
        std::vector<::Run> r = runs;
        Source own = frameOwn;
        unsigned generation = 7;
        c.change(r, own, generation);
        // The view is taken after the change, because push_back may move the vertices to new
        // storage.
        const Vertices ov = own.view();
        EXPECT_EQ(bool(planFits(&p.plan, r.data(), r.size(), &ov, generation)), c.fits)
            << c.what << ": expected the plan " << (c.fits ? "to fit" : "to be made again")
            << " (" << where << ", planFits)";
    }
}

} // namespace

// The layer's comparison a word at a time answers as memcmp does: for every
// size up to three words and a half, the same bytes are the same, and one
// byte changed anywhere (in a whole word or in the tail) is not; unaligned
// starts too.
TEST(DrawPlan, ComparesBytesAsMemcmpDoesAtEverySizeAndPlace)
{
    for (size_t offset = 0; offset < 2; ++offset) {
        for (size_t size = 0; size <= 28; ++size) {
            unsigned char a[40] = {}, b[40] = {};
            for (size_t i = 0; i < size; ++i)
                a[offset + i] = b[offset + i] = static_cast<unsigned char>(i * 37 + 1);
            EXPECT_EQ(sameBytes(a + offset, b + offset, size), 1)
                << size << " like bytes at offset " << offset << " (" << where << ")";
            for (size_t at = 0; at < size; ++at) {
                b[offset + at] ^= 0x80;
                EXPECT_EQ(sameBytes(a + offset, b + offset, size), 0)
                    << size << " bytes, byte " << at << " changed, at offset " << offset << " (" << where << ")";
                b[offset + at] ^= 0x80;
            }
            b[offset + size] = 0xFF; // beyond the size: not compared
            EXPECT_EQ(sameBytes(a + offset, b + offset, size), 1)
                << size << " bytes and a differing byte after them (" << where << ")";
        }
    }
}
