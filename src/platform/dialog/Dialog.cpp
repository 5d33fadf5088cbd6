#include "platform/dialog/Dialog.h"

#include <SDL.h>

Dialog::Dialog(const DialogTemplate& dialogTemplate, SDL_Window* window)
    : templ(dialogTemplate), sdlWindow(window), captionText(dialogTemplate.caption) {
    for (const DialogControl& c : dialogTemplate.controls) {
        Control control;
        control.spec = c;
        controlList.push_back(control);
    }
}

Dialog::~Dialog() { releaseTemporaryContext(); }

Dialog::Control* Dialog::find(int id) {
    if (id < 0) return nullptr;
    for (Control& c : controlList)
        if (c.spec.id == id) return &c;
    return nullptr;
}

const Dialog::Control* Dialog::find(int id) const {
    return const_cast<Dialog*>(this)->find(id);
}

void Dialog::setCaption(const std::string& text) {
    captionText = text;
    if (sdlWindow) SDL_SetWindowTitle(sdlWindow, text.c_str());
}

void Dialog::setItemText(int id, const std::string& text) {
    if (Control* c = find(id)) c->spec.text = text;
}

std::string Dialog::itemText(int id) const {
    const Control* c = find(id);
    return c ? c->spec.text : std::string();
}

int Dialog::listAdd(int id, const std::string& text) {
    Control* c = find(id);
    if (!c || c->spec.kind != ControlKind::ComboBox) return -1;
    c->items.push_back(text);
    return static_cast<int>(c->items.size()) - 1;
}

void Dialog::listSelect(int id, int index) {
    Control* c = find(id);
    if (!c || c->spec.kind != ControlKind::ComboBox) return;
    c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
}

int Dialog::listSelection(int id) const {
    const Control* c = find(id);
    return c ? c->selection : -1;
}

int Dialog::listCount(int id) const {
    const Control* c = find(id);
    return c ? static_cast<int>(c->items.size()) : 0;
}

std::string Dialog::listItem(int id, int index) const {
    const Control* c = find(id);
    if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return "";
    return c->items[static_cast<size_t>(index)];
}

void Dialog::setChecked(int id, bool checked) {
    if (Control* c = find(id)) c->checked = checked;
}

bool Dialog::isChecked(int id) const {
    const Control* c = find(id);
    return c && c->checked;
}

void Dialog::checkRadio(int first, int last, int id) {
    for (Control& c : controlList)
        if (c.spec.id >= first && c.spec.id <= last) c.checked = (c.spec.id == id);
}

void Dialog::enable(int id, bool enabled) {
    if (Control* c = find(id)) c->enabled = enabled;
}

bool Dialog::isEnabled(int id) const {
    const Control* c = find(id);
    return c && c->enabled;
}

void Dialog::end(int result) {
    hasEnded = true;
    endResult = result;
}

void setDialogSurfaceAttributes() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

bool Dialog::createTemporaryContext() {
    if (!sdlWindow || temporaryContext) return false;
    setDialogSurfaceAttributes();
    temporaryContext = SDL_GL_CreateContext(sdlWindow);
    if (!temporaryContext) return false;
    if (SDL_GL_MakeCurrent(sdlWindow, temporaryContext) != 0) {
        SDL_GL_DeleteContext(temporaryContext);
        temporaryContext = nullptr;
        return false;
    }
    return true;
}

void Dialog::releaseTemporaryContext() {
    if (!temporaryContext) return;
    SDL_GL_MakeCurrent(sdlWindow, nullptr);
    SDL_GL_DeleteContext(temporaryContext);
    temporaryContext = nullptr;
}

void Dialog::send(DialogProc proc, DialogMessage message, int id) {
    if (proc) proc(*this, message, id);
}
