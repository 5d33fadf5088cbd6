/*
 * Drives the global camera from keys and mouse: tick runs move, which turns yaw and pitch by the
 * cursor's offset from the window centre and integrates velocity and position over the step that
 * waitFrame measured on the previous frame, and then runs waitFrame. aim, called later, points the
 * camera along the forward vector that move left. The clock, the step and the platform hooks are
 * static, so every instance shares one timer.
 */
#include "core/qFPS.h"

#include <cmath>

#include "core/globals.h"

float qFPS::frameStep = 0.0f;
float qFPS::lastFrameTime = 0.0f;
bool qFPS::clockStarted = false;
DWORD qFPS::clockBase = 0;
qFPS::Platform qFPS::platform = {GetTickCount, GetAsyncKeyState, GetCursorPos, SetCursorPos};

namespace {
// The top bit of the key state is set while the key is held.
bool isDown(int vk) { return (qFPS::platform.keyState(vk) & 0x8000) != 0; }

// The mouse divisor: zero, negative and tiny values (from the configuration
// or written by an animation) turn as the smallest sound one does instead of
// turning the view by an infinite or undefined angle.
float mouseDivisor(float sensitivity) {
    return sensitivity > kMinSensitivity ? sensitivity : kMinSensitivity;
}
}  // namespace

qFPS::qFPS(qXmlNode* parent) : qXmlNode("fps", parent) {}

// Withdraws every registry entry that points inside this object, as the registry requires of a
// publisher that dies first.
qFPS::~qFPS() { floatRegistryRemoveRange(this, this + 1); }

void qFPS::readParameters() {
    getBool(attributes, "enable", active);
    getFloat(attributes, "force", force, true);
    getFloat(attributes, "drag", drag, true);
    getFloat(attributes, "sensitivity", sensitivity, true);
}

// After resetClock frameStep is 0, so the first move afterwards turns and moves nothing.
void qFPS::tick() {
    if (!active) return;
    move();
    waitFrame();
}

void qFPS::resetClock() {
    clockStarted = false;
    lastFrameTime = 0.0f;
    frameStep = 0.0f;
}

void qFPS::waitFrame() {
    // The clock counts from the first call, so the first step is one frame
    // wait rather than the machine's uptime, and a float keeps millisecond precision.
    auto reading = [] {
        DWORD ms = platform.milliseconds();
        if (!clockStarted) {
            clockStarted = true;
            clockBase = ms;
            lastFrameTime = 0.0f;
        }
        // Unsigned subtraction survives the counter wrapping: a base of 4294967290 and a reading
        // of 6 give 12 ms, or 0.012 s.
        return static_cast<double>(static_cast<DWORD>(ms - clockBase)) * static_cast<double>(0.001f);
    };
    double now = reading();
    while (now - lastFrameTime < static_cast<double>(0.002f)) now = reading();
    frameStep = static_cast<float>(now - lastFrameTime);
    lastFrameTime = static_cast<float>(now);
}

void qFPS::move() {
    if (!active) return;
    const float step = frameStep;
    // At 60 frames a second, step is about 0.0167 and k about 1.67.
    const float k = step * 100.0f;

    float s = 0.0f, f = 0.0f, u = 0.0f;
    if (isDown('A')) s += k;
    if (isDown('D')) s -= k;
    if (isDown('W')) f += k;
    if (isDown('S')) f -= k;
    if (isDown('Q')) u += k;
    if (isDown('C')) u -= k;

    POINT centre{mainWindow.width >> 1, mainWindow.height >> 1};
    POINT cursor{centre.x, centre.y};
    // Recentring each frame makes the offset this frame's mouse motion; a failed read counts as no
    // motion.
    if (!platform.getCursor(&cursor)) cursor = centre;
    platform.setCursor(static_cast<int>(centre.x), static_cast<int>(centre.y));

    const float divisor = mouseDivisor(sensitivity);
    // With the cursor 10 pixels left of centre, a picture ratio of 1 and a sensitivity of 100, yaw
    // falls by 0.1*k.
    yaw = yaw - (static_cast<float>(centre.x - cursor.x) / (static_cast<float>(camera.pictureRatio[0]) * divisor)) * k;
    pitch = pitch + (static_cast<float>(centre.y - cursor.y) / (static_cast<float>(camera.pictureRatio[1]) * divisor)) * k;
    // Keeps cos(pitch) positive, so forward never tips over the vertical.
    if (pitch < -1.5f) pitch = -1.5f;
    if (pitch > 1.5f) pitch = 1.5f;

    side[0] = std::cos(yaw);
    side[1] = 0.0f;
    side[2] = std::sin(yaw);
    forward[0] = -std::sin(yaw) * std::cos(pitch);
    forward[1] = std::sin(pitch);
    forward[2] = std::cos(yaw) * std::cos(pitch);
    camera.up[0] = forward[1] * side[2] - forward[2] * side[1];
    camera.up[1] = forward[2] * side[0] - forward[0] * side[2];
    camera.up[2] = forward[0] * side[1] - forward[1] * side[0];

    for (int i = 0; i < 3; ++i) {
        // Q and C push along world y only, not along the camera's up.
        float thrust = f * forward[i] + s * side[i] + (i == 1 ? u : 0.0f);
        acceleration[i] += force * thrust;
        acceleration[i] += -drag * velocity[i];
        // Velocity changes before position, so this frame's thrust and drag already move the
        // camera this step; clearing acceleration means anything added to it counts for one frame
        // only.
        velocity[i] += acceleration[i] * step;
        acceleration[i] = 0.0f;
        camera.position[i] += velocity[i] * step;
    }
}

void qFPS::aim() {
    if (!active) return;
    for (int i = 0; i < 3; ++i) camera.target[i] = camera.position[i] + forward[i];
    camera.apply();
}
