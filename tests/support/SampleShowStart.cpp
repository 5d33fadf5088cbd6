#include "support/SampleShowStart.h"

#include "core/globals.h"
#include "support/TestSupport.h"

namespace testsupport {

std::string startSampleShow(const std::function<void()>& configure) {
    static ScopedChdir cd(std::string(MORVANE_BINARY_DIR) + "/sample");
    fileSystem.open();
    if (!engine.load("data\\demo.xml")) return "the sample demo.xml does not load";
    mainWindow.dialog = false;
    // Free-running, so that frames the driver only queued would pile up by
    // hundreds of megabytes a second.
    openGL.vsync = false;
    if (configure) configure();
    mainWindow.create(SW_SHOWDEFAULT);
    openGL.createContext(mainWindow.hdc, static_cast<unsigned char>(mainWindow.colorBits));
    music.open();
    engine.children.push_back(&demo);
    demo.element = engine.element->FirstChildElement(demo.tag);
    if (!demo.element) return "the sample demo.xml has no demo";
    demo.init();
    return "";
}

}  // namespace testsupport
