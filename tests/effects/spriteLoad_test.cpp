// When a sprite cloud goes through the cells: one of the renderer's tiles
// holding more than a thread's share of the cloud's pixels.
#include <gtest/gtest.h>

#include <functional>

#include "effects/qSpriteCells.h"

namespace {

// A load over an 800 x 600 viewport of `n` quads placed by `quad`.
SpriteLoad loadOf(int n, const std::function<PixelBox(int)>& quad) {
    // Every load in these tests covers the same 800 by 600 viewport.
    const GLint viewport[4] = {0, 0, 800, 600};
    SpriteLoad load(viewport);
    for (int i = 0; i < n; ++i) load.add(quad(i));
    return load;
}

// The corners are inclusive, so box(10, 10, 20) spans 10 to 29 on both axes.
PixelBox box(int x, int y, int side) { return {x, y, x + side - 1, y + side - 1}; }

TEST(SpriteLoad, CellsFollowTheHeaviestTilesShareOfTheWork) {
    struct Case {
        const char* what;
        SpriteLoad load;
        int threads;
        int cells;
    };
    // With the heap in one tile, the cells follow the thread count, up to 16 at most. One thread,
    // fewer than 1000 sprites, or an even spread give 0. Splitting the heap between two tiles
    // halves the cells to 4.
    const Case cases[] = {
        {"a heap inside one tile, eight threads", loadOf(2000, [](int) { return box(10, 10, 20); }), 8, 8},
        {"sixteen threads ask for more", loadOf(2000, [](int) { return box(10, 10, 20); }), 16, 16},
        {"never more than the cells there are", loadOf(2000, [](int) { return box(10, 10, 20); }), 64, 16},
        {"one thread gains nothing", loadOf(2000, [](int) { return box(10, 10, 20); }), 1, 0},
        {"fewer than a thousand sprites", loadOf(999, [](int) { return box(10, 10, 20); }), 8, 0},
        {"spread evenly over every tile", loadOf(4800, [](int i) { return box(i % 40 * 20, i / 40 % 30 * 20, 20); }),
         8, 0},
        {"two tiles share the heap", loadOf(2000, [](int i) { return box(i % 2 ? 10 : 74, 10, 20); }), 8, 4},
        {"thin over a wide box: adding the cells back would cost too much",
         loadOf(2000, [](int i) { return i % 2 ? box(10, 10, 8) : box(780, 580, 8); }), 8, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.load.cellsWanted(c.threads), c.cells) << c.what;
}

TEST(SpriteLoad, BoxHoldsEveryQuadAndEmptyOnesCountForNothing) {
    // The boxes are 0..9 by 0..9 and 100..109 by 50..59, which join into 0..109 by 0..59. Each
    // covers 100 pixels, making 200, while the empty third box adds no quad and no area.
    SpriteLoad load = loadOf(3, [](int i) { return i == 2 ? PixelBox() : box(100 * i, 50 * i, 10); });
    EXPECT_EQ(load.quads, 2u);
    EXPECT_EQ(load.box.x0, 0);
    EXPECT_EQ(load.box.y0, 0);
    EXPECT_EQ(load.box.x1, 109);
    EXPECT_EQ(load.box.y1, 59);
    EXPECT_DOUBLE_EQ(load.covered, 200);
}

}  // namespace
