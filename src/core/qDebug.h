#pragma once
// Developer statistics in the window title: frame rate, show time or a fixed text.
#include <string>

#include "core/qXmlNode.h"
#include "platform/window/Win32.h"

enum DebugMode { DEBUG_NONE = 0, DEBUG_FPS = 1, DEBUG_TIME = 2, DEBUG_PERF = 3, DEBUG_TITLE = 4 };

class qDebug : public qXmlNode {
public:
    explicit qDebug(qXmlNode* parent);
    ~qDebug() override = default;

    void readParameters() override;
    float update(float time) override;

    DebugMode mode = DEBUG_NONE;
    std::string title;
    bool normal = false;
    bool light = false;
    bool logSourceRef = false;
    int minFps = 2147483647;
    int actFps = 0;
    int maxFps = 0;
    int perfTime = -1;
    const char* perfSource = nullptr;
    int perfLine = 0;

    // Shared by the fps mode: frames since the last measurement and its time in seconds.
    static float frameCount;
    static float lastMeasure;
    // The millisecond clock of the fps mode (GetTickCount; replaceable for tests).
    static DWORD (*tickCount)();
};
