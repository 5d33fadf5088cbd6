// Program entry: the fixed start-up sequence of the show.
#include "core/globals.h"

int main(int, char**) {
    fileSystem.open();
    if (!engine.load("data\\demo.xml")) return 1;
    systemInfo.read();
    if (!mainWindow.runSetupDialog(nullptr)) return 0;

    engine.children.push_back(&demo);
    demo.element = engine.element ? engine.element->FirstChildElement(demo.tag) : nullptr;
    demo.init();
    return 0;
}
