#pragma once
// The sample show started in this process as the program starts it, on SDL's
// offscreen driver: build/sample/data.dat opened, demo.xml read, the window
// and its context made, the music opened and the demo loaded. The working
// folder stays build/sample for the rest of the process.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/globals.h"
#include "support/TestSupport.h"

namespace showtest {

// False, with a test failure, when the archive's demo.xml does not load or
// has no demo; the demo's own init result is not looked at.
inline bool startSampleShow() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    static testsupport::ScopedChdir cd(std::string(MORVANE_BINARY_DIR) + "/sample");
    fileSystem.open();
    if (!engine.load("data\\demo.xml")) {
        ADD_FAILURE() << "the sample demo.xml does not load";
        return false;
    }
    mainWindow.dialog = false;
    // Free-running, so that frames the driver only queued would pile up by
    // hundreds of megabytes a second.
    openGL.vsync = false;
    mainWindow.create(SW_SHOWDEFAULT);
    openGL.createContext(mainWindow.hdc, static_cast<unsigned char>(mainWindow.colorBits));
    music.open();
    engine.children.push_back(&demo);
    demo.element = engine.element->FirstChildElement(demo.tag);
    if (!demo.element) {
        ADD_FAILURE() << "the sample demo.xml has no demo";
        return false;
    }
    demo.init();
    return true;
}

// The demo's loaded part of that name; null when it did not load.
inline qPart* samplePart(const std::string& name) {
    for (qPart* part : demo.parts)
        if (part->name == name) return part;
    return nullptr;
}

// The RGB bytes of the window's back buffer, bottom row first.
inline std::vector<unsigned char> windowPixels() {
    std::vector<unsigned char> px(static_cast<size_t>(mainWindow.width) * mainWindow.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, mainWindow.width, mainWindow.height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
}

}  // namespace showtest
