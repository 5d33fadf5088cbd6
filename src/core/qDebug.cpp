/*
 * Chooses a title mode from the title attribute, then on each update writes the frame-rate
 * statistics, the show time, a profiling line or the fixed title text into the window title.
 * update always returns 0.
 */
#include "core/qDebug.h"

#include "core/messages.h"
#include "core/qMath.h"

float qDebug::frameCount = 0.0f;
float qDebug::lastMeasure = 0.0f;
DWORD (*qDebug::tickCount)() = GetTickCount;

qDebug::qDebug(qXmlNode* parent) : qXmlNode("debug", parent) {}

void qDebug::readParameters() {
    // Any title other than the three keywords, empty included, is shown once as it is.
    mode = DEBUG_TITLE;
    getString(attributes, "title", title);
    if (title == "fps")
        mode = DEBUG_FPS;
    else if (title == "time")
        mode = DEBUG_TIME;
    else if (title == "perf")
        mode = DEBUG_PERF;
    getBool(attributes, "normal", normal);
    getBool(attributes, "light", light);
    getBool(attributes, "log_source_ref", logSourceRef);
}

float qDebug::update(float time) {
    switch (mode) {
    case DEBUG_NONE:
        break;
    case DEBUG_FPS: {
        float now = static_cast<float>(static_cast<double>(tickCount()) * static_cast<double>(0.001f));
        float frames = frameCount + 1.0f;
        // Frames are counted until more than a second has passed since the last measurement, and
        // that count becomes actFps: for example, 61 frames over 1.02 seconds shows act=61.
        if (now - lastMeasure > 1.0f) {
            lastMeasure = now;
            actFps = static_cast<int>(frames);
            // A rate below 2 never lowers minFps, so minFps keeps its start value until a rate of
            // at least 2 is measured.
            if (actFps >= 2 && minFps >= actFps) minFps = actFps;
            if (maxFps <= actFps) maxFps = actFps;
            frameCount = 0.0f;
        } else {
            frameCount = frames;
        }
        printTitle("min=%d act=%d max=%d", minFps, actFps, maxFps);
        break;
    }
    case DEBUG_TIME: {
        int m = static_cast<int>(time / 60.0f);
        int s = static_cast<int>(wrap(time, 60.0f));
        printTitle("%.2d:%.2d %f", m, s, static_cast<double>(time));
        break;
    }
    case DEBUG_PERF:
        printTitle("src=%s line=%d time=%d", perfSource ? perfSource : "(null)", perfLine, perfTime);
        break;
    case DEBUG_TITLE:
        printTitleString(title);
        // The fixed text is written once, after which this object writes nothing more to the
        // title.
        mode = DEBUG_NONE;
        break;
    }
    return 0.0f;
}
