// The browser build's store of kept shapes (web/gl/shape_store.c): a shape is
// drawn from the store only with the key it was kept with, every state that
// changes what its library draws in that key, and a shape whose drawing
// moves the matrices or the state is never kept. The library here is a
// stand-in that, as GLU does, reads the draw style and orientation from its
// quadric, and draws vertices that show every argument.
#include "web/gl/shape_store.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Quadric {
    unsigned style = GLU_FILL, orientation = GLU_OUTSIDE;
};

struct Library {
    Recorder *r;
    MatrixStacks *matrices;
    Quadric *quadric;
    int calls = 0;
    enum { DRAWS, MOVES_MATRICES, POPS, SETS_POINT_SIZE, SETS_DEPTH_TEST } does = DRAWS;
};

// Points (GLU_POINT), a loop (GLU_LINE) or a fan (GLU_FILL) of the key's
// sizes and counts as x, the orientation as y (1 outside, -1 inside).
void draw(const ShapeKey *key, void *context)
{
    auto *lib = static_cast<Library *>(context);
    ++lib->calls;
    switch (lib->does) {
    case Library::MOVES_MATRICES:
        matrixTranslate(lib->matrices, 1, 0, 0);
        recorderMatricesMoved(lib->r);
        break;
    case Library::POPS:
        matrixPush(lib->matrices);
        matrixPop(lib->matrices);
        recorderMatricesMoved(lib->r);
        break;
    case Library::SETS_POINT_SIZE: recorderPointSize(lib->r, 2); break;
    case Library::SETS_DEPTH_TEST: recorderDepthTest(lib->r, 1); break;
    case Library::DRAWS: break;
    }
    const unsigned style = lib->quadric ? lib->quadric->style : GLU_FILL;
    const float y = lib->quadric && lib->quadric->orientation == GLU_INSIDE ? -1.0f : 1.0f;
    recorderBegin(lib->r, style == GLU_POINT ? GL_POINTS : style == GLU_LINE ? GL_LINE_LOOP : GL_TRIANGLE_FAN);
    for (double x : key->sizes)
        recorderVertex(lib->r, static_cast<float>(x), y, static_cast<float>(key->shape));
    for (int x : key->counts)
        recorderVertex(lib->r, static_cast<float>(x), y, static_cast<float>(key->shape));
    recorderEnd(lib->r);
}

class ShapeStoreTest : public ::testing::Test {
public:
    void SetUp() override
    {
        TearDown();
        matrixStacksInit(&matrices);
        recorderInit(&r, &matrices);
        store = std::make_unique<ShapeStore>();
        storeInit(store.get());
        lib = {&r, &matrices, &quadric};
    }

    // A cylinder of the quadric, its sizes and counts given.
    ShapeDrawn cylinder(double base = 1, double top = 2, double height = 3, int slices = 8, int stacks = 4)
    {
        ShapeKey key;
        EXPECT_TRUE(storeQuadricKey(store.get(), &key, SHAPE_CYLINDER, &quadric));
        key.sizes[0] = base;
        key.sizes[1] = top;
        key.sizes[2] = height;
        key.counts[0] = slices;
        key.counts[1] = stacks;
        return drawKey(key);
    }

    // Each drawing in a frame of its own, where runs join no earlier one.
    ShapeDrawn drawKey(ShapeKey key)
    {
        recorderFrameDrawn(&r);
        return storeDraw(store.get(), &r, &key, draw, &lib);
    }

    // What the last draw drew: each run as its kind and its vertices as
    // x,y,z and their colour's red level.
    std::string drawn() const
    {
        std::string text;
        for (size_t i = 0; i < r.frame.runCount; ++i) {
            const ::Run &run = r.frame.runs[i];
            text += std::string(text.empty() ? "" : " | ") +
                (run.mode == GL_POINTS ? "POINTS" : run.mode == GL_LINES ? "LINES" : "TRIANGLES") + ":";
            const Vertices &from = run.source == STORED_VERTICES ? store->vertices : r.frame.vertices;
            for (uint32_t k = 0; k < run.count; ++k) {
                const Vertex &v = from.v[from.index[run.first + k]];
                text += " " + std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) +
                    "," + std::to_string(static_cast<int>(v.z)) + "r" + std::to_string(v.rgba[0]);
            }
        }
        return text;
    }

    void TearDown() override
    {
        recorderRelease(&r);
        if (store)
            storeRelease(store.get());
    }

    // public: the tables' cases change them
    MatrixStacks matrices;
    Recorder r{};
    std::unique_ptr<ShapeStore> store;
    Quadric quadric;
    Library lib;
};

const char *nameOf(ShapeDrawn d)
{
    return d == DRAWN_FROM_STORE ? "from the store" : d == DRAWN_AND_KEPT ? "by the library, kept" : "by the library";
}

TEST_F(ShapeStoreTest, DrawsAShapeAgainFromTheStoreWithTheSameVertices)
{
    EXPECT_STREQ(nameOf(cylinder()), nameOf(DRAWN_AND_KEPT));
    const std::string byLibrary = drawn();
    // The fan of 1 2 3 0 8 4, outside (y 1), of shape 1, in white.
    EXPECT_EQ(byLibrary, "TRIANGLES: 1,1,1r255 2,1,1r255 3,1,1r255 1,1,1r255 3,1,1r255 0,1,1r255 "
                         "1,1,1r255 0,1,1r255 8,1,1r255 1,1,1r255 8,1,1r255 4,1,1r255");
    EXPECT_STREQ(nameOf(cylinder()), nameOf(DRAWN_FROM_STORE));
    EXPECT_EQ(drawn(), byLibrary);
    EXPECT_EQ(lib.calls, 1) << "the library's drawings";
}

// Each case changes one thing from the kept cylinder; its drawing must be
// the library's, and the cylinder's own drawn from the store after it.
TEST_F(ShapeStoreTest, KeysEveryStateAndArgumentThatChangesTheDrawing)
{
    struct Change {
        const char *what;
        void (*apply)(ShapeStoreTest &);
        const char *drawn; // the library's drawing of the changed shape
    };
    const Change changes[] = {
        {"colour 0.5, 0, 0 (red level 128)",
         [](ShapeStoreTest &t) { recorderColour(&t.r, 0.5f, 0, 0, 1); t.cylinder(); },
         "TRIANGLES: 1,1,1r128 2,1,1r128 3,1,1r128 1,1,1r128 3,1,1r128 0,1,1r128 "
         "1,1,1r128 0,1,1r128 8,1,1r128 1,1,1r128 8,1,1r128 4,1,1r128"},
        {"draw style GLU_LINE",
         [](ShapeStoreTest &t) { storeQuadricStyle(t.store.get(), &t.quadric, GLU_LINE); t.quadric.style = GLU_LINE; t.cylinder(); },
         "LINES: 1,1,1r255 2,1,1r255 2,1,1r255 3,1,1r255 3,1,1r255 0,1,1r255 0,1,1r255 8,1,1r255 "
         "8,1,1r255 4,1,1r255 4,1,1r255 1,1,1r255"},
        {"draw style GLU_POINT",
         [](ShapeStoreTest &t) { storeQuadricStyle(t.store.get(), &t.quadric, GLU_POINT); t.quadric.style = GLU_POINT; t.cylinder(); },
         "POINTS: 1,1,1r255 2,1,1r255 3,1,1r255 0,1,1r255 8,1,1r255 4,1,1r255"},
        {"orientation GLU_INSIDE",
         [](ShapeStoreTest &t) { storeQuadricOrientation(t.store.get(), &t.quadric, GLU_INSIDE); t.quadric.orientation = GLU_INSIDE; t.cylinder(); },
         "TRIANGLES: 1,-1,1r255 2,-1,1r255 3,-1,1r255 1,-1,1r255 3,-1,1r255 0,-1,1r255 "
         "1,-1,1r255 0,-1,1r255 8,-1,1r255 1,-1,1r255 8,-1,1r255 4,-1,1r255"},
        {"base 5", [](ShapeStoreTest &t) { t.cylinder(5); }, nullptr},
        {"top 5", [](ShapeStoreTest &t) { t.cylinder(1, 5); }, nullptr},
        {"height 5", [](ShapeStoreTest &t) { t.cylinder(1, 2, 5); }, nullptr},
        {"slices 5", [](ShapeStoreTest &t) { t.cylinder(1, 2, 3, 5); }, nullptr},
        {"stacks 5", [](ShapeStoreTest &t) { t.cylinder(1, 2, 3, 8, 5); }, nullptr},
        {"a partial disk's sweep 5, its fourth size",
         [](ShapeStoreTest &t) {
             ShapeKey key;
             storeQuadricKey(t.store.get(), &key, SHAPE_PARTIAL_DISK, &t.quadric);
             key.sizes[0] = 1; key.sizes[1] = 2; key.sizes[2] = 3; key.sizes[3] = 5;
             key.counts[0] = 8; key.counts[1] = 4;
             t.drawKey(key);
         },
         "TRIANGLES: 1,1,3r255 2,1,3r255 3,1,3r255 1,1,3r255 3,1,3r255 5,1,3r255 "
         "1,1,3r255 5,1,3r255 8,1,3r255 1,1,3r255 8,1,3r255 4,1,3r255"},
        {"another shape of the same arguments (a disk)",
         [](ShapeStoreTest &t) {
             ShapeKey key;
             storeQuadricKey(t.store.get(), &key, SHAPE_DISK, &t.quadric);
             key.sizes[0] = 1; key.sizes[1] = 2; key.sizes[2] = 3;
             key.counts[0] = 8; key.counts[1] = 4;
             t.drawKey(key);
         },
         "TRIANGLES: 1,1,2r255 2,1,2r255 3,1,2r255 1,1,2r255 3,1,2r255 0,1,2r255 "
         "1,1,2r255 0,1,2r255 8,1,2r255 1,1,2r255 8,1,2r255 4,1,2r255"},
    };
    for (const Change &c : changes) {
        SetUp();
        cylinder();
        ASSERT_STREQ(nameOf(cylinder()), nameOf(DRAWN_FROM_STORE)) << c.what;
        const std::string kept = drawn();
        const int calls = lib.calls;
        c.apply(*this);
        EXPECT_EQ(lib.calls, calls + 1) << c.what << ": the changed shape was not drawn by the library";
        if (c.drawn)
            EXPECT_EQ(drawn(), c.drawn) << c.what;
        else
            EXPECT_NE(drawn(), kept) << c.what;
        // Back as it was: the kept cylinder, from the store.
        recorderColour(&r, 1, 1, 1, 1);
        storeQuadricStyle(store.get(), &quadric, GLU_FILL);
        storeQuadricOrientation(store.get(), &quadric, GLU_OUTSIDE);
        quadric = Quadric{};
        EXPECT_STREQ(nameOf(cylinder()), nameOf(DRAWN_FROM_STORE)) << "after " << c.what;
        EXPECT_EQ(drawn(), kept) << "after " << c.what;
    }
}

TEST_F(ShapeStoreTest, NeverKeepsAShapeThatMovesTheMatricesOrTheStateAsItDraws)
{
    struct {
        const char *what;
        decltype(Library::does) does;
    } cases[] = {
        {"a translation", Library::MOVES_MATRICES},
        {"a push and a pop", Library::POPS},
        {"a point size", Library::SETS_POINT_SIZE},
        {"the depth test", Library::SETS_DEPTH_TEST},
    };
    for (const auto &c : cases) {
        SetUp();
        lib.does = c.does;
        for (int time = 1; time <= 3; ++time) {
            EXPECT_STREQ(nameOf(cylinder()), nameOf(DRAWN_BY_LIBRARY)) << "a shape drawing " << c.what << ", time " << time;
            EXPECT_EQ(lib.calls, time) << "a shape drawing " << c.what;
        }
    }
}

TEST_F(ShapeStoreTest, DrawsByTheLibraryInsideAPrimitiveAndPastItsRoom)
{
    recorderBegin(&r, GL_POINTS);
    EXPECT_STREQ(nameOf(cylinder()), nameOf(DRAWN_BY_LIBRARY)) << "inside glBegin";
    recorderEnd(&r);

    // Room for 4 vertices: the cylinder's 6 are drawn this frame from the
    // store, and the store emptied at the frame's end.
    SetUp();
    store->limit = 4;
    EXPECT_STREQ(nameOf(cylinder()), nameOf(DRAWN_BY_LIBRARY)) << "past the store's room";
    EXPECT_EQ(drawn().substr(0, 21), "TRIANGLES: 1,1,1r255 ");
    EXPECT_EQ(store->full, 1);
    EXPECT_STREQ(nameOf(cylinder()), nameOf(DRAWN_BY_LIBRARY)) << "in the frame that filled the store";
    storeFrameDrawn(store.get());
    EXPECT_EQ(store->generation, 1u);
    EXPECT_EQ(store->vertices.count, 0u);
    store->limit = 100;
    EXPECT_STREQ(nameOf(cylinder()), nameOf(DRAWN_AND_KEPT)) << "after the store was emptied";

    // Quadrics past the sixteen followed are the library's each time.
    SetUp();
    Quadric many[STORE_QUADRICS + 1];
    ShapeKey key;
    for (int i = 0; i < STORE_QUADRICS; ++i)
        EXPECT_TRUE(storeQuadricKey(store.get(), &key, SHAPE_SPHERE, &many[i])) << "quadric " << i;
    EXPECT_FALSE(storeQuadricKey(store.get(), &key, SHAPE_SPHERE, &many[STORE_QUADRICS]));
    storeQuadricDeleted(store.get(), &many[3]);
    EXPECT_TRUE(storeQuadricKey(store.get(), &key, SHAPE_SPHERE, &many[STORE_QUADRICS])) << "after one was deleted";
}

TEST_F(ShapeStoreTest, KeysFreeglutsShapesByTheirSizeAndCounts)
{
    lib.quadric = nullptr;
    ShapeKey key;
    storeGlutKey(&key, SHAPE_SOLID_SPHERE, 2, 10, 6);
    EXPECT_STREQ(nameOf(drawKey(key)), nameOf(DRAWN_AND_KEPT));
    EXPECT_STREQ(nameOf(drawKey(key)), nameOf(DRAWN_FROM_STORE));
    const struct { const char *what; double size; int count0, count1; } changes[] = {
        {"size 3", 3, 10, 6}, {"slices 11", 2, 11, 6}, {"stacks 7", 2, 10, 7}};
    for (const auto &c : changes) {
        storeGlutKey(&key, SHAPE_SOLID_SPHERE, c.size, c.count0, c.count1);
        EXPECT_STREQ(nameOf(drawKey(key)), nameOf(DRAWN_AND_KEPT)) << c.what;
    }
    storeGlutKey(&key, SHAPE_WIRE_SPHERE, 2, 10, 6);
    EXPECT_STREQ(nameOf(drawKey(key)), nameOf(DRAWN_AND_KEPT)) << "the wire sphere of the solid one's arguments";
}

}  // namespace
