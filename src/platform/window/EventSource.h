#pragma once
// Where the window layer's message queue takes new input from.
union SDL_Event;

class EventSource {
public:
    virtual ~EventSource() = default;
    // The next waiting event; false when none is waiting.
    virtual bool poll(SDL_Event& event) = 0;
};

// Null (the default) takes input from SDL's own event queue. The source is not
// owned and must outlive its use.
void setEventSource(EventSource* source);
// Turns one event into the window messages it stands for, at the end of the
// queue: keys, close requests, size changes. Events of unknown windows give
// messages without a window.
void feedEvent(const SDL_Event& event);
