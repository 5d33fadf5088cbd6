#pragma once
// Drives the real program through a show whose clock counts frames
// (MORVANE_FRAME_STEP) and whose window title shows its time
// (<debug title="time">), with the Space, Left and Right keys. Every wait
// ends on what the title shows, never on how long frames take: a slow or
// loaded machine makes a run longer, not different.
//
//   SteppedShow show(p, window, 0.3, 5);   // frame step, the music's seek step
//   show.playUntil(20);                    // every frame up to 20 s was drawn
//   show.pause();                          // now() is the paused time, at least 20
//   show.seekInto(47.8);                   // paused in [47.8, 52.8)
//   show.resume();
//   show.pauseAt(61);                      // paused in [61, 61 + 5)
//
// Pausing is seen on the title: with Space held, Left makes a jump that frames
// alone cannot make (the seek step is no whole number of frame steps), and
// Right then lands exactly back on the time at which the show paused. The
// paused time must be at least one seek step. The show needs its music
// (without it the keys do nothing), and a demo end far enough after the last
// time a test needs: the show runs on while the test reacts, and a loaded
// machine can keep the test from reacting for seconds. A low refresh rate
// (the window's hz, kept under Xvfb with vsync on) keeps it from running far.
#include <string>

#include "support/ProgramRunner.h"

namespace testsupport {

class SteppedShow {
public:
    SteppedShow(ProgramRunner& program, const std::string& window, double frameStep, double seekStep,
                double timeoutSeconds = 480);

    // The time the title shows, read now; -1 when it shows none.
    double now();
    // Waits until the title shows at least t: all frames up to it have been drawn.
    bool playUntil(double t);
    // Pauses the show; now() is then the paused time.
    bool pause();
    bool resume();
    // While paused: seeks one step at a time until now() lies in [from, from + seek step).
    bool seekInto(double from);
    // Pauses on a time in [at, at + seek step): plays until `lead` seconds
    // before it, pauses (a few frames later) and seeks there; the frames
    // between are then drawn one seek step apart.
    bool pauseAt(double at, double lead = 1);

    bool paused() const { return isPaused; }
    int seeks() const { return seekCount; }
    // Why the last call gave false ("" when none did).
    const std::string& failure() const { return why; }

private:
    // Waits for the title to change; its new time, or -1 when the program
    // ended or the time ran out.
    double nextTime();
    // Holds key until the title's time has changed by exactly delta.
    bool seekBy(const char* key, double delta);
    bool multipleOfFrameStep(double delta) const;
    bool press(const char* key);
    void release(const char* key);
    bool fail(const std::string& what);

    ProgramRunner& program;
    std::string window;
    double frameStep;
    double seekStep;
    double deadline;
    std::string title;
    double time = -1;
    bool isPaused = false;
    int seekCount = 0;
    std::string why;
};

}  // namespace testsupport
