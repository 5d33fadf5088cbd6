/*
 * Queues SDL events for the window layer to read through the EventSource poll interface.
 * Constructing one passes it to setEventSource, and destroying it passes null, so the object must
 * outlive every poll made while it is registered. key, press, windowEvent and quit each build a
 * zero-initialized event, fill only the fields they take, and append it.
 */
#pragma once
// A scripted event source for the window layer: events are handed out in the
// order they were added, as if they had arrived from the display.
#include <SDL.h>

#include <deque>

#include "platform/window/EventSource.h"

namespace testsupport {

class ScriptedEvents : public EventSource {
public:
    ScriptedEvents() { setEventSource(this); }
    ~ScriptedEvents() override { setEventSource(nullptr); }
    // Copying is deleted because a copy's destructor would pass null to setEventSource while the
    // original still expects to be polled.
    ScriptedEvents(const ScriptedEvents&) = delete;
    ScriptedEvents& operator=(const ScriptedEvents&) = delete;

    // Returns false once the queue is empty, and hands out each event exactly once.
    bool poll(SDL_Event& event) override {
        if (events.empty()) return false;
        event = events.front();
        events.pop_front();
        return true;
    }

    void key(Uint32 window, SDL_Keycode sym, bool down, bool repeat = false, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        e.key.keysym.mod = mod;
        events.push_back(e);
    }
    void press(Uint32 window, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        key(window, sym, true, false, mod);
        key(window, sym, false, false, mod);
    }
    void windowEvent(Uint32 window, Uint8 what, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window;
        e.window.event = what;
        e.window.data1 = data1;
        e.window.data2 = data2;
        events.push_back(e);
    }
    void quit() {
        SDL_Event e{};
        e.type = SDL_QUIT;
        events.push_back(e);
    }

    std::deque<SDL_Event> events;
};

}  // namespace testsupport
