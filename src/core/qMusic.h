#pragma once
// The show's music and clock: the track played from the archive, its position
// in seconds, the pause and seek keys and the spectrum buffers.
#include "core/qFileSystem.h"
#include "core/qXmlNode.h"
#include "platform/window/Win32.h"

class qMusic : public qXmlNode {
public:
    explicit qMusic(qXmlNode* parent);
    ~qMusic() override;

    void readParameters() override;

    void open();
    void play();
    void updateTime();
    void handleKeys();
    void seek(float seconds);
    void endFrame();
    float deltaTime() const;
    void getFFT(unsigned int type);
    // Every audio error is fatal: returns false or does not return.
    bool checkError();

    // Spectrum buffers of 256, 512, 1024, 2048, 4096 and 8192 points; buffer
    // i uses its first 256 << i entries.
    float fftBuffers[6][8192] = {};
    unsigned int stream = 0;
    float time = 0;
    float end = 0;
    // The millisecond timer's reading when play ran without a stream, kept
    // whole: the clock counts the unsigned difference, so its precision does
    // not depend on the machine's uptime and it survives the timer's wrap.
    DWORD origin = 0;
    float lastTime = 0;
    float start = 0;
    qFileBuffer* file = nullptr;
    bool paused = false;
    float step = 1.0f;

    // Test switch MORVANE_FRAME_STEP=<seconds>, read by play: the clock then
    // advances by exactly that step at the end of every frame that is not
    // paused, from where play put it (the music's start, or 0 without music),
    // and seeks move it as they move the track. The track stands, silent, at
    // the clock's time, so the spectrum is that of the frame's time: what a
    // frame shows follows from its number and the keys, not from how fast
    // frames come. 0 is off.
    double frameStep = 0;
    // The stepped clock: stepFrames steps after stepOrigin (set by play and
    // by every seek).
    double stepOrigin = 0;
    long stepFrames = 0;

    // The millisecond timer of the clock without a stream (GetTickCount;
    // replaceable for tests).
    static DWORD (*milliseconds)();

private:
    // Sets the track's position; false for a time it does not hold.
    bool moveTrack(double seconds);
};

// The text of an audio error code ("" for a code without one).
const char* bassErrorText(int code);

// MORVANE_FRAME_STEP's value: 0 when text is null (the switch is off); a
// text that is not a positive, finite number of seconds is fatal.
double frameStepSetting(const char* text);
