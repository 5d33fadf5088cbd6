#pragma once
// Makes the program's message-box endings catchable in-process, for tests and
// fuzz targets:
//
//   auto ending = testsupport::catchFatal([&] { fs.readFile("data\\x.xml"); });
//   if (ending) use(ending->code, ending->text);   // -1 for fatalError
//
// Code that ended this way has unwound its stack: objects it owned are freed,
// global objects are left as the ending found them.
#include <functional>
#include <optional>
#include <string>

#include "core/messages.h"

namespace testsupport {

struct FatalEnding {
    int code = 0;
    std::string text;
};

inline std::optional<FatalEnding> catchFatal(const std::function<void()>& body) {
    struct Restore {
        MessageExitHook before;
        ~Restore() { setMessageExitHook(before); }
    } restore{setMessageExitHook([](int code, const char* text) { throw FatalEnding{code, text ? text : ""}; })};
    try {
        body();
    } catch (const FatalEnding& ending) {
        return ending;
    }
    return std::nullopt;
}

}  // namespace testsupport
