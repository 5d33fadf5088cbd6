#pragma once
// The window that title printing writes to: the show's window once it exists.
struct SDL_Window;

void setActiveWindow(SDL_Window* window);
SDL_Window* activeWindow();
// Sets the active window's title; nothing happens while there is none.
void setActiveWindowTitle(const char* text);
// Sets a window's title when the text differs from its current one: the
// window system is not asked to redraw a title that does not change.
void setWindowTitle(SDL_Window* window, const char* text);
// How many titles were really changed since the program started.
unsigned long windowTitleWrites();
