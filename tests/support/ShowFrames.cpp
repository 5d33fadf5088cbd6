/*
 * Draws the demo loaded in this process at chosen show times and reads back its pixels. setClock
 * sets the music clock fields, drawFrame then calls demo.update, and windowPixels copies the back
 * buffer. ShowHistory replays the state some parts carry between frames, looked up by part name in
 * a fixed table. still combines both, replaying earlier parts before drawing the requested time.
 */
#include "support/ShowFrames.h"

#include <epoxy/gl.h>

#include <functional>
#include <map>

#include "core/globals.h"
#include "show/qPart4.h"
#include "show/qPart4_5.h"
#include "show/qPart5.h"

namespace showframes {

namespace {

struct CarriedState {
    std::function<void(qPart&)> restart;
    std::function<void(qPart&, float localTime, float step)> advance;
};

// The table is built once on first use. A part whose name is absent has no carried state, and
// moveTo leaves it alone.
const std::map<std::string, CarriedState>& carriedStates() {
    static const std::map<std::string, CarriedState> states = {
        {"part4",
         {[](qPart& p) { static_cast<qPart4&>(p).attractorCloud.initPreset(7); },
          [](qPart& p, float, float dt) { static_cast<qPart4&>(p).attractorCloud.step(dt); }}},
        {"part4_5",
         {[](qPart& p) { static_cast<qPart4_5&>(p).attractorCloud.initPreset(4); },
          [](qPart& p, float, float dt) { static_cast<qPart4_5&>(p).attractorCloud.step(dt); }}},
        {"part5",
         {[](qPart& p) {
              auto& five = static_cast<qPart5&>(p);
              if (five.sourceMesh) five.prepareTwist(*five.sourceMesh);
          },
          [](qPart& p, float t, float dt) { static_cast<qPart5&>(p).twist(twistTarget(t), dt * 0.005f); }}},
    };
    return states;
}

constexpr int kPrefixTimes = 24;

}  // namespace

void setClock(float time, float step) {
    // lastTime is set one step back, so the two clock fields are exactly `step` apart.
    music.lastTime = time - step;
    music.time = time;
}

void drawFrame(float time, float step) {
    setClock(time, step);
    demo.update(time);
}

Pixels windowPixels() {
    // Width and height are widened before multiplying. A pack alignment of 1 keeps rows tightly
    // packed even when width times three is not a multiple of four.
    Pixels px(static_cast<size_t>(mainWindow.width) * static_cast<size_t>(mainWindow.height) * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, mainWindow.width, mainWindow.height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
}

Pixels frame(float time, float step) {
    drawFrame(time, step);
    return windowPixels();
}

qPart* partAt(float time) { return demo.partAt(time); }

void ShowHistory::moveTo(qPart& part, float time, bool restart) {
    auto found = carriedStates().find(part.name);
    if (found == carriedStates().end()) return;
    if (restart) {
        found->second.restart(part);
        last = part.start;
    }
    // Steps start one frame after the last time moved to and stop short of `time`, each passed as
    // part-local time, so the frame drawn at `time` takes the final step.
    for (float t = last + kFrameStep; t < time; t += kFrameStep) found->second.advance(part, t - part.start, kFrameStep);
    last = time;
}

Pixels still(float time) {
    qPart* target = partAt(time);
    ShowHistory history;
    for (qPart* part : demo.parts) {
        if (part == target || part->start >= time) break;
        for (int k = 0; k < kPrefixTimes; ++k) {
            // Times sit at the centres of 24 equal slices; a part from 0 to 24 seconds is drawn at
            // 0.5, 1.5, and so on up to 23.5.
            const float t = part->start + (part->end - part->start) * (static_cast<float>(k) + 0.5f) / kPrefixTimes;
            history.moveTo(*part, t, k == 0);
            drawFrame(t, kFrameStep);
        }
        history.moveTo(*part, part->end - kFrameStep, false);
        drawFrame(part->end - kFrameStep, kFrameStep);
    }
    // The target part restarts from its start and is moved on to one frame before `time`.
    if (target) history.moveTo(*target, time - kFrameStep, true);
    drawFrame(time - kFrameStep, kFrameStep);
    return frame(time, kFrameStep);
}

}  // namespace showframes
