#pragma once
#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
class qMusic : public qXmlNode {
public:
    explicit qMusic(qXmlNode* parent) : qXmlNode("music", "music.mp3", parent) {}
    void open() {}
    void play() {}
    void updateTime() {}
    void handleKeys() {}
    void seek(float) {}
    void endFrame() { lastTime = time; }
    float deltaTime() const { return time - lastTime; }
    void getFFT(unsigned int) {}
    float fftBuffers[6][8192] = {};
    unsigned int stream = 0;
    float time = 0, end = 0, origin = 0, lastTime = 0, start = 0;
    bool paused = false;
    float step = 1.0f;
};
