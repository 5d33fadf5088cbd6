#pragma once
#include <string>

#include "core/qXmlNode.h"
#include "platform/window/Win32.h"

// Placeholder until its own unit is built.
class qWindow : public qXmlNode {
public:
    explicit qWindow(qXmlNode* parent) : qXmlNode("window", parent) {}
    // Settings from the <window> attributes (added for the start-up dialog's needs).
    void readParameters() override {
        getString(attributes, "title", title);
        getInt(attributes, "width", width);
        getInt(attributes, "height", height);
        getInt(attributes, "colorBits", colorBits);
        getInt(attributes, "hz", hz);
        getBool(attributes, "fullscreen", fullscreen);
        getBool(attributes, "dialog", dialog);
        getBool(attributes, "resize", resize);
        getInt(attributes, "texture", texture);
        getInt(attributes, "multisample", multisample);
    }
    bool runSetupDialog(HINSTANCE instance);
    void create(int) {}
    void run() {}
    HWND hwnd = nullptr;
    HDC hdc = nullptr;
    std::string title = "SoLaNiR";
    int width = 640, height = 480, colorBits = 32, hz = 60;
    bool fullscreen = false, dialog = false, resize = false;
    unsigned char keys[256] = {};
    int texture = 256, multisample = 0;
};
