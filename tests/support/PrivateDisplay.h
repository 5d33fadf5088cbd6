#pragma once
// An X server (Xvfb) of the test's own, so that focus, pointer and active
// window belong to this test while other tests run in parallel.
//
//   PrivateDisplay display;                  // starts Xvfb, 1024x768x24
//   ASSERT_FALSE(display.name.empty());      // ":N"
//   ScopedEnv env("DISPLAY", display.name);  // this process and its children use it (TestSupport.h)
#include <sys/types.h>

#include <string>

#include "support/TestSupport.h"  // ScopedEnv

namespace testsupport {

class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::string& screen = "1024x768x24");
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    std::string name;  // "" when no server could be started
    pid_t pid = -1;
};

}  // namespace testsupport
