#pragma once
// Additive sprites that crowd a small box of the picture, drawn in parallel.
//
// A software renderer shades each screen tile on one thread, so thousands of
// sprites heaped on a few tiles leave the other threads idle. The cells take
// the heap apart: each cell of an offscreen target, tiles of its own, holds a
// copy of the crowded box (cleared, with the picture's depth), one share of
// the sprites is drawn into each at the box's place moved by whole pixels,
// and the cells are then added onto the picture. Additive blending that
// saturates adds up the same in any grouping, so the picture gets the same
// sums; only where the moved places round the interpolated texture
// coordinates the other way in their last bit does a pixel differ, by 1 of 255.
//
//   qSpriteCells cells;
//   if (!cells.draw(box, count, [&](std::uint32_t from, std::uint32_t to) { drawSprites(from, to); }))
//       drawSprites(0, count);
#include <epoxy/gl.h>

#include <cstdint>
#include <functional>

// A box of window pixels, both ends included.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x1 < x0 || y1 < y0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    double area() const { return empty() ? 0.0 : static_cast<double>(width()) * height(); }
};

class qSpriteCells {
public:
    qSpriteCells() = default;
    qSpriteCells(const qSpriteCells&) = delete;
    qSpriteCells& operator=(const qSpriteCells&) = delete;
    ~qSpriteCells();

    // Draws sprites [0, count) through `drawRange` in cells when the current
    // framebuffer allows it (single-sampled, 8 bits a colour channel, 24-bit
    // depth when the depth test is on, no stencil test); false, having drawn
    // nothing, when it does not. `box` holds every pixel the sprites can
    // touch; the caller's blending, depth and texture state draw the sprites.
    bool draw(const PixelBox& box, std::uint32_t count,
              const std::function<void(std::uint32_t from, std::uint32_t to)>& drawRange);

    // Cells for one cloud.
    static constexpr int kCells = 16;
    // A heap is crowded when its sprites' boxes cover its box this many times over.
    static constexpr double kCrowding = 16;
    // Largest crowded box side worth cutting up: wider heaps spread over
    // enough tiles already.
    static constexpr int kMaxSide = 160;
    static constexpr int kMinSprites = 1000;

private:
    // The target grows to hold `width` x `height`.
    bool reserve(int width, int height);
    void release();

    GLuint framebuffer = 0;
    GLuint colour = 0;
    GLuint depth = 0;
    int targetWidth = 0;
    int targetHeight = 0;
};

// A crowded heap worth drawing through cells: enough sprites whose boxes
// (`coverage`, the sum of their areas) cover the bounding `box` at least
// kCrowding times over, in a box no wider or higher than kMaxSide.
bool crowded(std::uint32_t sprites, double coverage, const PixelBox& box);
