/*
 * Draws the show's timed fades by setting a grey on the shared full-screen fader and drawing it.
 * The opening fade instead greys the progress screen's background and draws its overlay. Each
 * fade's init turns the single time qDemo gives it into a window before any draw.
 */
#include "timeline/qFade.h"

#include <cmath>

#include "core/globals.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

void drawFader(float a) {
    for (float& c : fader.color) c = a;
    fader.update(0);
}
}  // namespace

void qFade::draw(float) {}
bool qFade::init() { return true; }

// Goes from 1 down to 0 when localTime reaches end. end is an absolute time, so it equals the
// fade's length only because the opening fade starts at 0.
float fadeBeginGrey(float localTime, float end) { return 1.0f - localTime / end; }

// With the scale of 0.5 from crossFadeWindow, this is 1 - sin(2 * localTime): 1 at 0, 0 at pi/4
// and 1 again at pi/2.
float crossFadeGrey(float localTime, float scale) {
    return 1.0f - std::sin(static_cast<float>(localTime / scale));
}

// 1 at the start and 0 after 2 seconds.
float fadeEndGrey(float localTime) { return 1.0f - localTime * 0.5f; }

// Example: a time of 52.8 gives a start of about 52.015, an end of about 53.585 and a scale of
// 0.5.
float crossFadeWindow(float& start, float& end) {
    double t = start;
    start = static_cast<float>(t - kPi / 4);
    end = static_cast<float>(t + kPi / 4);
    return static_cast<float>((static_cast<double>(end) - static_cast<double>(start)) / kPi);
}

bool qFadeBegin::init() {
    end = start + 6.9f;
    return true;
}

void qFadeBegin::draw(float localTime) {
    float a = fadeBeginGrey(localTime, end);
    for (float& c : progressScreen.background.color) c = a;
    progressScreen.background.update(0);
    progressScreen.overlay.update(0);
}

#define MORVANE_CROSS_FADE_CODE(className)                                            \
    bool className::init() {                                                          \
        scale = crossFadeWindow(start, end);                                          \
        return true;                                                                  \
    }                                                                                 \
    void className::draw(float localTime) { drawFader(crossFadeGrey(localTime, scale)); }
MORVANE_CROSS_FADE_CODE(qFade12)
MORVANE_CROSS_FADE_CODE(qFade23)
MORVANE_CROSS_FADE_CODE(qFade34)
MORVANE_CROSS_FADE_CODE(qFade45)
MORVANE_CROSS_FADE_CODE(qFade56)
#undef MORVANE_CROSS_FADE_CODE

bool qFadeEnd::init() {
    // The window becomes the last 2 seconds before the time given.
    start = end - 2.0f;
    return true;
}

void qFadeEnd::draw(float localTime) { drawFader(fadeEndGrey(localTime)); }
