#pragma once
// The sample show started in this process (support/SampleShowStart.h) on
// SDL's offscreen driver, and what its tests read of it.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/globals.h"
#include "support/SampleShowStart.h"
#include "support/TestSupport.h"

namespace showtest {

// False, with a test failure, when the archive's demo.xml does not load or
// has no demo; the demo's own init result is not looked at. SDL's offscreen
// driver, no sound device.
inline bool startSampleShow() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string error = testsupport::startSampleShow();
    if (!error.empty()) ADD_FAILURE() << error;
    return error.empty();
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
