/*
 * Formats printf-style text into fixed buffers and shows it in a platform message box or in the
 * active window's title. fatalError always ends the process with code -1, and askOrQuit ends it
 * with code 1 on No. A settable hook is told of each such exit first.
 */
#include "core/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/msgbox/MessageBox.h"
#include "platform/window/ActiveWindow.h"

namespace {
const char* const kCaption = "Morvane";
constexpr size_t kBoxBuffer = 65536;
constexpr size_t kTitleBuffer = 520;

// Null until setMessageExitHook installs one; every exit path in this unit checks it before
// calling.
MessageExitHook exitHook = nullptr;

// Formats a box text; a null format shows "(NULL)".
void formatBox(char* buffer, size_t size, const char* format, va_list args) {
    // vsnprintf cuts the text at the buffer size and terminates it, so a box shows at most 65535
    // characters.
    std::vsnprintf(buffer, size, format ? format : "(NULL)", args);
}
}  // namespace

void fatalError(const char* format, ...) {
    // Static, so the 64 KiB buffer is not on the stack; calls to the same function therefore share
    // it.
    static char buffer[kBoxBuffer];
    va_list args;
    va_start(args, format);
    formatBox(buffer, sizeof buffer, format, args);
    va_end(args);
    // The hook runs before the box, so a hook that throws ends the call before any box is shown.
    if (exitHook) exitHook(-1, buffer);
    showMessageBox(kCaption, buffer, MessageBoxKind::Error);
    std::exit(-1);
}

int askOrQuit(const char* format, ...) {
    static char buffer[kBoxBuffer];
    va_list args;
    va_start(args, format);
    formatBox(buffer, sizeof buffer, format, args);
    va_end(args);
    int answer = showMessageBox(kCaption, buffer, MessageBoxKind::Question);
    // Any answer but No returns to the caller.
    if (answer == IDNO) {
        if (exitHook) exitHook(1, buffer);
        std::exit(1);
    }
    return answer;
}

void callMessageExitHook(int exitCode, const char* text) {
    if (exitHook) exitHook(exitCode, text);
}

MessageExitHook setMessageExitHook(MessageExitHook hook) {
    MessageExitHook before = exitHook;
    exitHook = hook;
    return before;
}

void printTitle(const char* format, ...) {
    // A null format prints nothing, unlike the boxes, which show "(NULL)".
    if (!format) return;
    char buffer[kTitleBuffer];
    va_list args;
    va_start(args, format);
    // Titles longer than 519 characters are cut.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    setActiveWindowTitle(buffer);
}

void printTitleString(const std::string& text) { setActiveWindowTitle(text.c_str()); }

// Each value goes in as an argument to a fixed format, so a % inside a string value is printed as
// it is.
void askOrQuitValue(int value) { askOrQuit("%d", value); }
void askOrQuitValue(bool value) { askOrQuit("%s", value ? "TRUE" : "FALSE"); }
void askOrQuitValue(float value) { askOrQuit("%f", static_cast<double>(value)); }
void askOrQuitValue(const std::pair<int, int>& value) { askOrQuit("%d,%d", value.first, value.second); }
void askOrQuitValue(const std::string& value) { askOrQuit("%s", value.c_str()); }
void askOrQuitDebug() { askOrQuit("%s", "DEBUG"); }
void printTitleValue(int value) { printTitle("%d", value); }
void printTitleValue(float value) { printTitle("%f", static_cast<double>(value)); }
void printTitleValue(double value) { printTitle("%f", value); }
// bool and Vec3 values skip formatting and go straight to the title.
void printTitleValue(bool value) { printTitleString(value ? "TRUE" : "FALSE"); }
void printTitleValue(const Vec2& value) {
    printTitle("%f,%f", static_cast<double>(value[0]), static_cast<double>(value[1]));
}
void printTitleValue(const Vec3& value) { printTitleString(vec3ToString(value)); }
