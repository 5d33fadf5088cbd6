#include "platform/msgbox/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Answer { Unset, Yes, No };

Answer presetAnswer() {
    const char* a = std::getenv("MORVANE_ANSWER");
    if (!a) return Answer::Unset;
    if (std::strcmp(a, "yes") == 0) return Answer::Yes;
    if (std::strcmp(a, "no") == 0) return Answer::No;
    return Answer::Unset;
}

bool displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

}  // namespace

int showMessageBox(const char* caption, const char* text, MessageBoxKind kind) {
    if (!caption) caption = "";
    if (!text) text = "";
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);

    Answer preset = presetAnswer();
    if (preset != Answer::Unset || !displayAvailable()) {
        if (kind != MessageBoxKind::Question) return IDOK;
        return preset == Answer::No ? IDNO : IDYES;
    }

    SDL_MessageBoxData data{};
    SDL_MessageBoxButtonData okButton[1] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
    SDL_MessageBoxButtonData yesNo[2] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"}};
    data.title = caption;
    data.message = text;
    if (kind == MessageBoxKind::Question) {
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.numbuttons = 2;
        data.buttons = yesNo;
    } else {
        data.flags = kind == MessageBoxKind::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        data.numbuttons = 1;
        data.buttons = okButton;
    }
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        // No box could be shown: a question counts as answered Yes.
        return kind == MessageBoxKind::Question ? IDYES : IDOK;
    }
    if (kind == MessageBoxKind::Question) return pressed == IDNO ? IDNO : IDYES;
    return IDOK;
}
