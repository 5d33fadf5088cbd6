#pragma once
// A small modal dialog layer: a template of controls addressed by id, a
// procedure that receives the opening, commands and the close request, and the
// calls a dialog procedure makes (texts, lists, check marks, enabling, ending).
// Dialogs are drawn with Dear ImGui in an SDL window of their own.
#include <map>
#include <string>
#include <vector>

struct SDL_Window;

enum class ControlKind { PushButton, DefPushButton, RadioButton, CheckBox, ComboBox, Label, Picture, GroupBox };

// Position and size in dialog units.
struct DialogControl {
    int id;
    ControlKind kind;
    std::string text;
    int x, y, w, h;
};

// An uncompressed picture, 3 bytes per pixel (RGB), top row first.
struct DialogPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

struct DialogTemplate {
    std::string caption;
    int width = 0;  // dialog units
    int height = 0;
    std::vector<DialogControl> controls;
    const DialogPicture* picture = nullptr;  // shown by Picture controls
};

enum class DialogMessage { InitDialog, Command, Close };

class Dialog;
using DialogProc = bool (*)(Dialog& dialog, DialogMessage message, int id);

class Dialog {
public:
    // A dialog's state; `window` is the SDL window it is drawn in (null when
    // it has none, e.g. in tests).
    explicit Dialog(const DialogTemplate& dialogTemplate, SDL_Window* window = nullptr);
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    void setCaption(const std::string& text);
    const std::string& caption() const { return captionText; }
    void setItemText(int id, const std::string& text);
    std::string itemText(int id) const;

    // Combo boxes: items in the order added; -1 stands for no selection.
    int listAdd(int id, const std::string& text);
    void listSelect(int id, int index);  // an index out of range selects nothing
    int listSelection(int id) const;
    int listCount(int id) const;
    std::string listItem(int id, int index) const;

    void setChecked(int id, bool checked);
    bool isChecked(int id) const;
    // Checks `id` and clears the other buttons of [first, last].
    void checkRadio(int first, int last, int id);
    void enable(int id, bool enabled);
    bool isEnabled(int id) const;

    void end(int result);
    bool ended() const { return hasEnded; }
    int result() const { return endResult; }

    // A GL context of its own on the dialog's window: RGBA with 32 colour bits,
    // 16 depth and 8 stencil bits, double-buffered; made current. False when
    // there is no window or no context could be made.
    bool createTemporaryContext();
    void releaseTemporaryContext();

    // Sends a message to the procedure (also what user input does).
    void send(DialogProc proc, DialogMessage message, int id = 0);

    // Control state, for drawing.
    struct Control {
        DialogControl spec;
        bool checked = false;
        bool enabled = true;
        std::vector<std::string> items;
        int selection = -1;
    };
    std::vector<Control>& controls() { return controlList; }
    const DialogTemplate& dialogTemplate() const { return templ; }
    SDL_Window* window() const { return sdlWindow; }

private:
    Control* find(int id);
    const Control* find(int id) const;

    const DialogTemplate& templ;
    SDL_Window* sdlWindow;
    std::string captionText;
    std::vector<Control> controlList;
    bool hasEnded = false;
    int endResult = 0;
    void* temporaryContext = nullptr;
};

// Runs the dialog modally until the procedure ends it; returns the result
// given to Dialog::end, or -1 when the dialog could not be created.
// Return sends a command for the default button, Escape one for id 2, and the
// window's close request sends Close.
int runDialog(const DialogTemplate& dialogTemplate, DialogProc proc);

// SDL GL attributes of the dialog's window and its temporary context.
void setDialogSurfaceAttributes();
