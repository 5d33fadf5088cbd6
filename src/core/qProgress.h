#pragma once
// The loading screen: background, progress bar and filter picture after every loading step.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/qBitmap.h"
#include "core/qXmlNode.h"

class qProgress : public qXmlNode {
public:
    explicit qProgress(qXmlNode* parent);
    ~qProgress() override = default;

    void readParameters() override;
    // Loads the two pictures and switches the screen on.
    bool init() override;
    using Clock = std::chrono::steady_clock;
    // One loading step; the text is only a label and is not shown. Steps
    // that come within one refresh of the window's display after a drawn one
    // are counted without being drawn.
    void step(const char* format, ...);
    // Counts a step at `now`; draws and swaps unless a step was drawn less
    // than `refresh` before.
    void countStep(Clock::time_point now, Clock::duration refresh);
    // Counts the step and draws the screen into the back buffer, without the swap.
    void drawStep();
    // Shows the number of counted steps when `debug` is set.
    void finish();

    qBitmap overlay;
    qBitmap background;
    uint32_t max = 1;
    uint32_t count = 0;
    uint32_t sleep = 0;
    bool debug = false;

private:
    // The background under the overlay, the same at every step, is drawn
    // and copied into a texture once (again when the view or a picture
    // changes); a step draws that copy and, in the bar's rows only, the
    // background, the bar and the overlay.
    struct Composed {
        unsigned texture = 0;  // GL texture name
        std::array<int, 4> viewport{};
        std::vector<float> pictures;  // what both pictures are drawn from
    };
    std::vector<float> pictureKey() const;
    void compose(const std::array<int, 4>& viewport);
    void drawBar();
    Composed composed;
    std::optional<Clock::time_point> lastDrawn;

};
