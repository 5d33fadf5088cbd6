#pragma once
// Message boxes and title printing, captioned "Morvane".
#include <string>
#include <utility>

#include "core/qMath.h"

#if defined(__GNUC__)
#define MORVANE_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define MORVANE_PRINTF(a, b)
#endif

// Error box, then exit with code -1.
[[noreturn]] void fatalError(const char* format, ...) MORVANE_PRINTF(1, 2);
// Yes/No box; No exits with code 1, Yes returns IDYES.
int askOrQuit(const char* format, ...) MORVANE_PRINTF(1, 2);
// Formats into the active window's title (nothing while there is no window).
void printTitle(const char* format, ...) MORVANE_PRINTF(1, 2);
void printTitleString(const std::string& text);

// For tests and fuzzers only: a hook called with the exit code and the text
// by fatalError before its box, by askOrQuit after a No and by the Cg error
// box before it shows. A hook that throws makes the ending catchable; one
// that returns lets the box and the exit follow as usual. Null restores the
// default. Returns the hook before.
using MessageExitHook = void (*)(int exitCode, const char* text);
MessageExitHook setMessageExitHook(MessageExitHook hook);
// Calls the hook, when one is set, for an ending about to happen elsewhere.
void callMessageExitHook(int exitCode, const char* text);

void askOrQuitValue(int value);
void askOrQuitValue(bool value);
void askOrQuitValue(float value);
void askOrQuitValue(const std::pair<int, int>& value);
void askOrQuitValue(const std::string& value);
void askOrQuitDebug();
void printTitleValue(int value);
void printTitleValue(float value);
void printTitleValue(double value);
void printTitleValue(bool value);
void printTitleValue(const Vec2& value);
void printTitleValue(const Vec3& value);
