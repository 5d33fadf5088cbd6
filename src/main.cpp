// Program entry: the fixed start-up sequence of the show.
#include "core/globals.h"
#include "core/messages.h"
#include "platform/cg/CgCompiler.h"
#include "platform/memory/HugePages.h"

int main(int, char** argv) {
    hugepages::restartWithHugePages(argv);
    // Compiles fork their workers from the compiler processes: forked now, they stay small.
    cgx::startCompiler();
    fileSystem.open();
    if (!engine.load("data\\demo.xml")) return 1;
    systemInfo.read();
    if (!mainWindow.runSetupDialog(nullptr)) return 0;
    mainWindow.create(SW_SHOWDEFAULT);
    openGL.createContext(mainWindow.hdc, static_cast<unsigned char>(mainWindow.colorBits));
    progressScreen.step("start init");
    music.open();

    engine.children.push_back(&demo);
    demo.element = engine.element->FirstChildElement(demo.tag);
    if (!demo.element) fatalError("part node is not found!");
    demo.init();

    progressScreen.finish();
    hugepages::endHugePages();
    music.play();
    mainWindow.run();
    return 0;
}
