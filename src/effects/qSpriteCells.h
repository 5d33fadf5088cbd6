#pragma once
// Additive sprites heaped on a few of the renderer's tiles, drawn in parallel.
//
// A software renderer shades each screen tile on one thread, so thousands of
// sprites heaped on a few tiles leave the other threads idle. The cells take
// the heap apart: each cell of an offscreen target, tiles of its own, holds a
// copy of the box the sprites touch (cleared, with the picture's depth), one share of
// the sprites is drawn into each at the box's place moved by whole pixels,
// and the cells are then added onto the picture. Additive blending that
// saturates adds up the same in any grouping, so the picture gets the same
// sums; only where the moved places round the interpolated texture
// coordinates the other way in their last bit does a sprite add 1 of 255 more
// or less, in a few pixels.
//
//   SpriteLoad load(viewport);
//   for (each sprite) load.add(its window box);
//   const int n = load.cellsWanted(rendererThreads());
//   if (n < 2 || !cells.draw(load.box, count, n, [&](std::uint32_t from, std::uint32_t to) { drawSprites(from, to); }))
//       drawSprites(0, count);
#include <epoxy/gl.h>

#include <cstdint>
#include <functional>
#include <vector>

// A box of window pixels, both ends included.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0 || y1 < y0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    double area() const { return empty() ? 0.0 : static_cast<double>(width()) * height(); }
};

// How a cloud's quads load the renderer's tiles (64 x 64 pixels from the
// framebuffer's corner): the box they touch and the pixels they cover in each tile.
class SpriteLoad {
public:
    explicit SpriteLoad(const GLint viewport[4]);
    void add(const PixelBox& quad);
    // Copies of the box the cells should share the quads among, so that no
    // tile keeps one of `threads` threads busy while the others wait: 0 when
    // the work spreads well as it is, is too light to be worth it or would
    // cost more to add back than it saves; at most qSpriteCells::kCells.
    int cellsWanted(int threads) const;

    PixelBox box;
    std::uint32_t quads = 0;
    double covered = 0;  // pixels, summed over the quads

private:
    int x0, y0, columns, rows;
    std::vector<double> tiles;
};

// The renderer's threads: LP_NUM_THREADS when set, else the processors there are.
int rendererThreads();

class qSpriteCells {
public:
    qSpriteCells() = default;
    qSpriteCells(const qSpriteCells&) = delete;
    qSpriteCells& operator=(const qSpriteCells&) = delete;
    ~qSpriteCells();

    // Draws sprites [0, count) through `drawRange` in cells when the current
    // framebuffer allows it (single-sampled, 8 bits a colour channel, 16, 24
    // or 32-bit depth when the depth test is on, no stencil test); false,
    // having drawn nothing, when it does not. `box` holds every pixel the sprites can
    // touch; the caller's blending, depth and texture state draw the sprites.
    bool draw(const PixelBox& box, std::uint32_t count, int cells,
              const std::function<void(std::uint32_t from, std::uint32_t to)>& drawRange);

    // Most cells for one cloud.
    static constexpr int kCells = 16;
    // Clouds of fewer sprites draw as they are.
    static constexpr std::uint32_t kMinSprites = 1000;

private:
    // The target grows to hold `width` x `height`, its depth in `depthFormat`.
    bool reserve(int width, int height, GLenum depthFormat);
    void release();

    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    GLenum targetDepth = 0;
};

