/*
 * Drives a separate program's show by sending xdotool key events to its window, and reads the show
 * time back from the window title. nextTime waits for the title to change. playUntil, pause,
 * resume and seekInto build on it and on seekBy, which checks that each seek lands exactly one
 * step away. The first failure is kept in why, and playUntil, pause, resume and seekInto then
 * return false at once. One deadline, set at construction, bounds all waiting together.
 */
#include "support/SteppedShow.h"

#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "support/ShowTitle.h"

namespace testsupport {

namespace {

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Times as the title shows them: six decimals of a float.
constexpr double kSameTime = 1e-3;

// A loaded machine can keep a command waiting for seconds: it is given all
// the time it takes.
constexpr double kKeyTimeout = 120;

std::string text(double t) {
    std::ostringstream s;
    s << t;
    return s.str();
}

}  // namespace

SteppedShow::SteppedShow(ProgramRunner& program, const std::string& window, double frameStep, double seekStep,
                         double timeoutSeconds)
    : program(program), window(window), frameStep(frameStep), seekStep(seekStep),
      deadline(secondsNow() + timeoutSeconds) {
    // A seek step that is a whole number of frame steps could not be told apart from frames
    // passing, which pause relies on. The failure is recorded, but construction goes on.
    if (multipleOfFrameStep(seekStep)) fail("the seek step must be no whole number of frame steps");
    // Focused once: each key is then one command, so that a pause follows
    // the frame it was meant for closely.
    std::string out;
    ProgramRunner::capture({"xdotool", "windowfocus", window}, out, kKeyTimeout);
}

bool SteppedShow::press(const char* key) {
    std::string out;
    return ProgramRunner::capture({"xdotool", "keydown", "--window", window, key}, out, kKeyTimeout) == 0;
}

void SteppedShow::release(const char* key) {
    std::string out;
    ProgramRunner::capture({"xdotool", "keyup", "--window", window, key}, out, kKeyTimeout);
}

// A title that shows no time leaves the last time read in place.
double SteppedShow::now() {
    const std::string seen = ProgramRunner::windowTitle(window);
    if (titleTime(seen) >= 0) {
        title = seen;
        time = titleTime(seen);
    }
    return time;
}

// Polls every 10 ms until the title shows a new readable time. It records a failure and gives -1
// once the program has ended or the deadline has passed.
double SteppedShow::nextTime() {
    while (true) {
        if (!program.running()) {
            fail("the program ended at " + text(time));
            return -1;
        }
        if (secondsNow() > deadline) {
            fail("no new frame by the deadline, at " + text(time));
            return -1;
        }
        const std::string seen = ProgramRunner::windowTitle(window);
        if (seen != title && titleTime(seen) >= 0) {
            title = seen;
            time = titleTime(seen);
            return time;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool SteppedShow::multipleOfFrameStep(double delta) const {
    const double n = delta / frameStep;
    // The distance to the nearest whole number of frames is measured in seconds. With frameStep
    // 1/60, 0.05 is three frames and counts, while 0.5 + 1/120 is half a frame off and does not.
    return std::fabs(n - std::round(n)) * frameStep < kSameTime;
}

bool SteppedShow::fail(const std::string& what) {
    why = what;
    return false;
}

bool SteppedShow::playUntil(double t) {
    if (!why.empty()) return false;
    if (isPaused) return fail("waiting for " + text(t) + " while paused at " + text(time));
    now();
    while (time < t)
        if (nextTime() < 0) return false;
    return true;
}

bool SteppedShow::seekBy(const char* key, double delta) {
    const double from = time;
    if (!press(key)) return fail(std::string("cannot press ") + key);
    const double to = nextTime();
    release(key);
    if (to < 0) return false;
    if (std::fabs(to - (from + delta)) > kSameTime)
        return fail(std::string(key) + " from " + text(from) + " landed on " + text(to));
    ++seekCount;
    return true;
}

bool SteppedShow::pause() {
    if (!why.empty()) return false;
    if (isPaused) return true;
    // The jump is told from the time shown before the keys, not from none.
    if (now() < 0) return fail("the title shows no time to pause from");
    if (!press("space")) return fail("cannot press space");
    // Space goes before Left; the first change that frames alone cannot make
    // is Left's, on the paused show.
    bool jumped = false;
    if (press("Left")) {
        for (double before = time; !jumped;) {
            const double t = nextTime();
            if (t < 0) break;
            // Each new title time is compared with the one before it. Frames advance by whole
            // frame steps, so the first change that is not such a multiple is Left's seek.
            jumped = !multipleOfFrameStep(t - before);
            before = t;
        }
        release("Left");
        if (jumped) ++seekCount;
    }
    // Right undoes Left's seek while space is still held, so the show stays paused at the time it
    // had before Left.
    const bool back = jumped && seekBy("Right", seekStep);
    release("space");
    // A failure already recorded by nextTime or seekBy is kept rather than replaced.
    if (!jumped) return why.empty() ? fail("Left made no jump") : false;
    isPaused = back;
    return back;
}

bool SteppedShow::resume() {
    if (!why.empty()) return false;
    if (!isPaused) return true;
    const double from = time;
    if (!press("space")) return fail("cannot press space");
    const double t = nextTime();
    release("space");
    if (t < 0) return false;
    if (!(t > from) || !multipleOfFrameStep(t - from))
        return fail("resuming at " + text(from) + " went on to " + text(t));
    isPaused = false;
    return true;
}

bool SteppedShow::seekInto(double from) {
    if (!why.empty()) return false;
    if (!isPaused) return fail("seeking into " + text(from) + " while playing");
    // Brings the paused time into the range from `from` to `from` + seekStep, within a
    // millisecond. With seekStep 0.5, time 9.0 and from 10.2, Right moves to 9.5, 10.0 and 10.5
    // and then stops.
    while (time < from - kSameTime)
        if (!seekBy("Right", seekStep)) return false;
    while (time >= from + seekStep - kSameTime)
        if (!seekBy("Left", -seekStep)) return false;
    return true;
}

bool SteppedShow::pauseAt(double at, double lead) {
    // The lead lets the show be played and paused a little before `at`; seekInto then moves onto
    // it in seek steps.
    return playUntil(at - lead) && pause() && seekInto(at);
}

}  // namespace testsupport
