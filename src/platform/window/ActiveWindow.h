#pragma once
// The window that title printing writes to: the show's window once it exists.
struct SDL_Window;

void setActiveWindow(SDL_Window* window);
SDL_Window* activeWindow();
// Sets the active window's title; nothing happens while there is none.
void setActiveWindowTitle(const char* text);
