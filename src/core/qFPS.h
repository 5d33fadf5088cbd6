#pragma once
// Free-fly camera: W, S, A, D, Q, C and the mouse fly the global camera.
#include "core/qXmlNode.h"
#include "platform/window/Win32.h"

// The smallest mouse sensitivity the camera turns by; lower values (0 and
// negative ones among them) are read as this one.
constexpr float kMinSensitivity = 0.01f;

class qFPS : public qXmlNode {
public:
    explicit qFPS(qXmlNode* parent);
    ~qFPS() override;

    void readParameters() override;
    void tick();
    void move();
    static void waitFrame();
    void aim();

    bool active = false;
    float pitch = 0.0f;
    float yaw = 0.0f;
    float force = 1000.0f;
    float drag = 4.0f;
    float sensitivity = 100.0f;
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    float acceleration[3] = {0.0f, 0.0f, 0.0f};
    float forward[3] = {0.0f, 0.0f, 1.0f};
    float side[3] = {1.0f, 0.0f, 0.0f};

    // Seconds between the last two frame ends, and the timer reading at the last one.
    static float frameStep;
    static float lastFrameTime;

    // What the controller reads of the machine; tests replace these.
    struct Platform {
        DWORD (*milliseconds)();
        SHORT (*keyState)(int virtualKey);
        BOOL (*getCursor)(POINT* point);
        BOOL (*setCursor)(int x, int y);
    };
    static Platform platform;
    // Forgets the first timer reading, so the next waitFrame starts the clock again.
    static void resetClock();

private:
    static bool clockStarted;
    static DWORD clockBase;
};
