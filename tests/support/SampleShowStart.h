#pragma once
// The sample show started in this process as the program starts it:
// build/sample/data.dat opened, demo.xml read, the window and its context
// made (free-running: vsync off), the music opened and the demo loaded. The
// working folder stays build/sample for the rest of the process. What the
// loading keeps on disk goes to the test program's own temporary folder
// (support/TemporaryCache.cpp sets XDG_CACHE_HOME), never to ~/.cache.
//
//   std::string error = testsupport::startSampleShow([] { mainWindow.width = 640; });
#include <functional>
#include <string>

namespace testsupport {

// "" when the demo was loaded (its own init result is not looked at), else
// what went wrong. `configure` runs after demo.xml is read, before the window opens.
std::string startSampleShow(const std::function<void()>& configure = {});

}  // namespace testsupport
