#pragma once
// An X server (Xvfb) of the test's own, so that focus, pointer and active
// window belong to this test while other tests run in parallel.
//
//   PrivateDisplay display;                  // starts Xvfb, 1024x768x24
//   ASSERT_FALSE(display.name.empty());      // ":N"
//   ScopedEnv env("DISPLAY", display.name);  // this process and its children use it
#include <sys/types.h>

#include <optional>
#include <string>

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

// Sets an environment variable for the scope, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string key;
    std::optional<std::string> previous;
};

}  // namespace testsupport
