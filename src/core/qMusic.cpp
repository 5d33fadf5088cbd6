/*
 * Plays the soundtrack and keeps the demo clock. updateTime takes time from one of three sources:
 * a fixed step per frame when MORVANE_FRAME_STEP is set, the stream's play position, or the
 * milliseconds since play when there is no stream. endFrame records the frame's time and advances
 * the stepped clock, and deltaTime is the difference. The expected order is open, then play, then
 * updateTime, handleKeys and endFrame each frame.
 */
#include "core/qMusic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/globals.h"
#include "core/messages.h"
#include "platform/audio/Bass.h"
#include "platform/window/Win32.h"

// A replaceable hook, used for the clock when there is no stream.
DWORD (*qMusic::milliseconds)() = GetTickCount;

qMusic::qMusic(qXmlNode* parent) : qXmlNode("music", "music.mp3", parent) {}

qMusic::~qMusic() = default;

void qMusic::readParameters() {
    getString(attributes, "name", name);
    getBool(attributes, "enable", enable);
    getFloat(attributes, "end", end, true);
    getFloat(attributes, "start", start, true);
    getFloat(attributes, "step", step, true);
}

void qMusic::open() {
    if (enable) {
        progressScreen.step("init music:%s");
        file = fileSystem.readFile(name);
        // Device -1 is the default output; if it fails, device 0 plays with no sound, so the demo
        // still runs on a machine without audio.
        if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
            std::fprintf(stderr, "music: no sound device (%s): playing on the silent device\n", audioDeviceError());
            std::fflush(stderr);
            BASS_Init(0, 44100, 0, nullptr, nullptr);
        }
        checkError();
        BASS_Start();
        checkError();
        // The stream reads straight from the cached file buffer, which the file system keeps until
        // it is destroyed.
        stream = BASS_StreamCreateFile(1, file->data, 0, file->size, 0);
        checkError();
    }
    if (stream) {
        // The measured track length replaces the configured end whenever a stream exists.
        end = static_cast<float>(BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE)));
        checkError();
    }
}

void qMusic::play() {
    // 0 when the variable is unset, which selects real-time play.
    frameStep = frameStepSetting(std::getenv("MORVANE_FRAME_STEP"));
    stepOrigin = 0;
    stepFrames = 0;
    if (!stream) {
        // Without a stream, time counts from this wall-clock reading.
        origin = milliseconds();
        return;
    }
    if (demo.repeat) BASS_ChannelFlags(stream, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP);
    end = static_cast<float>(
        BASS_ChannelBytes2Seconds(stream, static_cast<uint32_t>(BASS_ChannelGetLength(stream, BASS_POS_BYTE))));
    BASS_ChannelPlay(stream, demo.repeat ? 1 : 0);
    // In stepped mode the channel stays paused and is moved by moveTrack each frame instead.
    if (frameStep > 0) BASS_ChannelPause(stream);
    seek(start);
    checkError();
}

void qMusic::updateTime() {
    if (frameStep > 0) {
        // With start 10 and step 0.04, frame 25 gives 11.0 s.
        const double at = stepOrigin + static_cast<double>(stepFrames) * frameStep;
        time = static_cast<float>(at);
        if (stream) moveTrack(at);
        return;
    }
    if (stream) {
        time = static_cast<float>(
            BASS_ChannelBytes2Seconds(stream, static_cast<uint32_t>(BASS_ChannelGetPosition(stream, BASS_POS_BYTE))));
        return;
    }
    // DWORD subtraction keeps elapsed right across a counter wrap.
    DWORD elapsed = milliseconds() - origin;
    time = static_cast<float>(static_cast<double>(elapsed) / 1000.0);
}

void qMusic::handleKeys() {
    if (!stream) return;
    unsigned char* keys = mainWindow.keys;
    // Each key flag is cleared once handled, so a held key acts once rather than every frame.
    if (keys[VK_SPACE]) {
        keys[VK_SPACE] = 0;
        paused = !paused;
        // Pausing stops the whole output; in stepped mode it also stops stepFrames from advancing
        // in endFrame.
        if (paused) BASS_Pause();
        else BASS_Start();
    }
    if (keys[VK_LEFT]) {
        keys[VK_LEFT] = 0;
        seek(time - step);
    }
    if (keys[VK_RIGHT]) {
        keys[VK_RIGHT] = 0;
        seek(time + step);
    }
}

void qMusic::seek(float seconds) {
    // The stepped clock goes where the track can go; elsewhere both stay.
    if (moveTrack(seconds) && frameStep > 0) {
        stepOrigin = seconds;
        stepFrames = 0;
    }
}

bool qMusic::moveTrack(double seconds) {
    return BASS_ChannelSetPosition(stream, BASS_ChannelSeconds2Bytes(stream, seconds), BASS_POS_BYTE) != 0;
}

void qMusic::endFrame() {
    // deltaTime, read after the next updateTime, is then that frame's advance.
    lastTime = time;
    if (frameStep > 0 && !paused) ++stepFrames;
}

float qMusic::deltaTime() const { return time - lastTime; }

void qMusic::getFFT(unsigned int type) {
    // Types outside the FFT range are ignored; the buffer index is the type's offset from
    // BASS_DATA_FFT256.
    if (!stream || type < BASS_DATA_FFT256 || type > BASS_DATA_FFT8192) return;
    BASS_ChannelGetData(stream, fftBuffers[type - BASS_DATA_FFT256], type);
}

bool qMusic::checkError() {
    int code = BASS_ErrorGetCode();
    // Returns false when there is no error; any error code ends the program.
    if (code == 0) return false;
    fatalError("BASS ERROR!\n%s", bassErrorText(code));
}

double frameStepSetting(const char* text) {
    if (!text) return 0;
    char* rest = nullptr;
    const double step = std::strtod(text, &rest);
    // strtod must use every character and give a finite value above 0: "0.04" gives 0.04, while
    // "1s", "0", "-1" and "nan" are fatal, the last because !(step > 0) holds for NaN.
    if (rest == text || *rest != '\0' || !(step > 0) || !std::isfinite(step))
        fatalError("MORVANE_FRAME_STEP=%s IS NOT A POSITIVE NUMBER OF SECONDS", text);
    return step;
}

const char* bassErrorText(int code) {
    switch (code) {
        case 1: return "memory error";
        case 2: return "can't open the file";
        case 3: return "can't find a free/valid driver";
        case 4: return "the sample buffer was lost";
        case 5: return "invalid handle";
        case 6: return "unsupported sample format";
        case 7: return "invalid position";
        case 8: return "BASS_Init has not been successfully called";
        case 9: return "BASS_Start has not been successfully called";
        case 14: return "already initialized/paused/whatever";
        case 18: return "can't get a free channel";
        case 19: return "an illegal type was specified";
        case 20: return "an illegal parameter was specified";
        case 21: return "no 3D support";
        case 22: return "no EAX support";
        case 23: return "illegal device number";
        case 24: return "not playing";
        case 25: return "illegal sample rate";
        case 27: return "the stream is not a file stream";
        case 29: return "no hardware voices available";
        case 31: return "the MOD music has no sequence data";
        case 32: return "no internet connection could be opened";
        case 33: return "couldn't create the file";
        case 34: return "effects are not available";
        case 37: return "requested data is not available";
        case 38: return "the channel is a \"decoding channel\"";
        case 39: return "a sufficient DirectX version is not installed";
        case 40: return "connection timedout";
        case 41: return "unsupported file format";
        case 42: return "unavailable speaker";
        case 43: return "invalid BASS version (used by add-ons)";
        case 44: return "codec is not available/supported";
        case 45: return "the channel/file has ended";
        case -1: return "some other mystery problem";
        // Unlisted codes give an empty text, so the fatal message then has no description.
        default: return "";
    }
}
