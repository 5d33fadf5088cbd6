#pragma once
// Frames of the show started in this process (support/SampleShowStart.h),
// drawn at chosen show times as a viewer's frames would have left the show:
// shared by the frame comparisons, the part benchmarks and the stills.
//
//   showframes::ShowHistory history;
//   history.moveTo(part, time, true);          // the part's clouds as at `time`
//   Pixels px = showframes::frame(time, showframes::kFrameStep);
//   Pixels still = showframes::still(time);    // the same picture every run
#include <string>
#include <vector>

class qPart;

namespace showframes {

// A viewer's frame step.
constexpr float kFrameStep = 1.0f / 60;

// RGB bytes of the window's back buffer, bottom row first.
using Pixels = std::vector<unsigned char>;

// The show's clock at `time`, `step` after the last frame's.
void setClock(float time, float step);
// The demo's frame at `time`, `step` after the last one (not swapped).
void drawFrame(float time, float step);
// drawFrame, then the window's pixels.
Pixels frame(float time, float step);
Pixels windowPixels();

// The part that the demo runs at `time`; null between parts.
qPart* partAt(float time);

// What a part carries from one frame to the next (the attractor clouds of
// parts four and four-and-a-half, part five's wrung copy), moved on in 60 Hz
// steps as a viewer's frames would move it; the frame drawn at `time` takes
// the last step itself.
class ShowHistory {
public:
    // Starts the part's state anew at its start when `restart`, else moves it
    // on from the last time it was moved to. Parts without such state are left alone.
    void moveTo(qPart& part, float time, bool restart);

private:
    float last = 0;
};

// The frame at `time` as the show draws it there, the same picture on every
// run whatever else was drawn before: every earlier part plays its frames at
// 24 times across its window and its last 60 Hz frame (what parts leave to
// later ones: the blur's size, the cube material's glow, lights), the part
// at `time` is moved on from its start, and the frame before `time` is drawn
// before the one returned.
Pixels still(float time);

}  // namespace showframes
