/*
 * Checks that a function with a debug flag writes its type, inputs and result into the active
 * window's title each time it updates, and that an unknown type writes an error there instead. A
 * real GL context and SDL window are needed, and that window is made active through
 * setActiveWindow. The window is cleared at the end so later tests do not write titles to it. Each
 * row first resets the title to "before", so a row that writes nothing fails.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "support/TestSupport.h"
#include "TimelineTestUtil.h"
#include "core/globals.h"
#include "platform/window/ActiveWindow.h"

using timelinetest::makeFunction;

TEST(AnimationFunctionTitle, DebugTextsGoToTheWindowTitle) {
    testsupport::GLContext gl;
    ASSERT_TRUE(gl.sdlWindow());
    setActiveWindow(gl.sdlWindow());
    struct Row {
        const char* xml;
        float time;
        const char* title;
    };
    // "yes", "on", "1" and "t" all turn debug on. Type names are case sensitive, so "Sin" is not
    // found, and a missing type reports an empty name. The bass row prints fft and index as
    // integers, and its result is its offset of 2.
    const Row rows[] = {
        {"<function type=\"sin\" debug=\"yes\"/>", 0.25f,
         "sin[localtime=0.250000,freq=1.000000,phase=0.000000,amp=1.000000,offset=0.000000]=1.000000"},
        {"<function type=\"saw\" debug=\"yes\"/>", 0.25f,
         "saw[localtime=0.250000,freq=1.000000,phase=0.000000,amp=1.000000,offset=0.000000]=-0.500000"},
        {"<function type=\"square\" debug=\"yes\"/>", 0.5f,
         "square[localtime=0.500000,freq=1.000000,phase=0.000000,amp=1.000000,offset=0.000000]=-1.000000"},
        {"<function type=\"triangle\" debug=\"yes\"><parameter name=\"phase\" value=\"90\"/></function>", 0.0f,
         "triangle[localtime=0.000000,freq=1.000000,phase=90.000000,amp=1.000000,offset=0.000000]=1.000000"},
        {"<function type=\"time\" debug=\"on\"><parameter name=\"speed\" value=\"2\"/></function>", 1.5f,
         "time[localtime=1.500000,speed=2.000000,offset=0.000000]=3.000000"},
        {"<function type=\"bpm\" debug=\"1\"><parameter name=\"bpm\" value=\"120\"/></function>", 0.25f,
         "bpm[localtime=0.250000,bpm=120.000000,beat=1.000000,attenuation=1.000000]=0.500000"},
        {"<function type=\"bass\" debug=\"t\"><parameter name=\"fft\" value=\"2048\"/>"
         "<parameter name=\"index\" value=\"5\"/><parameter name=\"offset\" value=\"2\"/></function>",
         0.0f, "bass[fft=2048,index=5,freq=1.000000,offset=2.000000]=2.000000"},
        {"<function type=\"sampler\" debug=\"yes\"/>", 0.0f, "animation ERROR type not found:sampler"},
        {"<function type=\"Sin\" debug=\"yes\"/>", 0.0f, "animation ERROR type not found:Sin"},
        {"<function debug=\"yes\"/>", 0.0f, "animation ERROR type not found:"},
    };
    int n = 0;
    for (const Row& row : rows) {
        SDL_SetWindowTitle(gl.sdlWindow(), "before");
        // Each row gets a name of its own, so no two functions share a path.
        auto f = makeFunction("title" + std::to_string(++n), row.xml);
        f->update(row.time);
        EXPECT_STREQ(SDL_GetWindowTitle(gl.sdlWindow()), row.title) << row.xml;
    }
    // Without debug the title stays.
    SDL_SetWindowTitle(gl.sdlWindow(), "before");
    // "nope" is not one of the words that turn debug on.
    makeFunction("title0", "<function type=\"sin\" debug=\"nope\"/>")->update(0.25f);
    EXPECT_STREQ(SDL_GetWindowTitle(gl.sdlWindow()), "before");
    setActiveWindow(nullptr);
}
