// qWindow::runSetupDialog and the start-up dialog's procedure.
#include "core/qWindowSetupDialog.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>

#include "core/globals.h"
#include "platform/window/GLLoader.h"

namespace {

// Built once by setupDialogTemplate. The controls with id -1 (the picture and the group box) and
// the two plain labels are never addressed by the procedure, which works only through the IDC_
// ids.
DialogTemplate makeTemplate() {
    DialogTemplate t;
    t.caption = "Tramodine";
    t.width = 242;
    t.height = 143;
    t.controls = {
        {IDC_START, ControlKind::DefPushButton, "start", 130, 118, 105, 20},
        {IDC_CANCEL, ControlKind::PushButton, "cancel", 5, 118, 105, 20},
        {IDC_MODES, ControlKind::ComboBox, "", 5, 50, 123, 70},
        {IDC_FULLSCREEN, ControlKind::RadioButton, "fullscreen", 180, 5, 46, 10},
        {IDC_WINDOWED, ControlKind::RadioButton, "window", 180, 20, 40, 10},
        {1020, ControlKind::Label, "texture size", 130, 32, 60, 50},
        {1030, ControlKind::Label, "multisample", 130, 51, 60, 50},
        {IDC_TEXTURE, ControlKind::ComboBox, "", 172, 31, 63, 50},
        {IDC_MULTISAMPLE, ControlKind::ComboBox, "", 172, 50, 63, 70},
        {-1, ControlKind::Picture, "", 5, 5, 121, 38},
        {IDC_VSYNC, ControlKind::CheckBox, "vsync", 130, 5, 35, 10},
        {-1, ControlKind::GroupBox, "OpenGL info", 5, 70, 230, 45},
        {IDC_VENDOR, ControlKind::Label, "Static", 11, 80, 219, 8},
        {IDC_RENDERER, ControlKind::Label, "Static", 11, 91, 219, 8},
        {IDC_VERSION, ControlKind::Label, "Static", 11, 102, 219, 8},
    };
    // Points at the function-local static in setupDialogPicture, so the pixels are computed once
    // and live as long as the program.
    t.picture = &setupDialogPicture();
    return t;
}

// 180 x 60: a night-blue gradient with a row of lit cubes and a horizon line.
DialogPicture makePicture() {
    DialogPicture p;
    p.width = 180;
    p.height = 60;
    p.rgb.resize(180 * 60 * 3);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 180; ++x) {
            // t runs from 0 on the top row to 1 on row 59, so the sky goes from (10,20,60) at the
            // top to (40,80,180) at the bottom.
            float t = static_cast<float>(y) / 59.0f;
            float r = 10 + 30 * t, g = 20 + 60 * t, b = 60 + 120 * t;
            // The width holds nine cells of 20 pixels. Within a cell, a cube fills columns 4 to 15
            // and twelve rows starting at y = 22 - lift, where lift is 0, 3 or 6 by cell; for
            // example, cell 5 has lift 6 and covers rows 16 to 27.
            int cell = x / 20;
            int cx = x % 20, cy = y - 22;
            int lift = (cell % 3) * 3;
            if (cx >= 4 && cx < 16 && cy >= -lift && cy < 12 - lift) {
                // Shade lies between 0.55 and 1.0. For example, cell 1 gives (37 % 9) = 1, so its
                // shade is 0.55 + 0.45 / 8 ≈ 0.61.
                float shade = 0.55f + 0.45f * static_cast<float>((cell * 37) % 9) / 8.0f;
                r = 240 * shade;
                g = 190 * shade;
                b = 80 * shade;
                // The cube's left column and top row are drawn near white as a lit edge.
                if (cx == 4 || cy == -lift) r = g = b = 250;
            }
            // Row 44 is the grey horizon. Rows below it dim linearly, so row 59 keeps 1 - 15/16 =
            // 1/16 of its colour.
            if (y == 44) r = g = b = 200;
            if (y > 44) {
                float fade = 1.0f - static_cast<float>(y - 44) / 16.0f;
                r *= fade;
                g *= fade;
                b *= fade;
            }
            // Pixels are stored row by row as RGB, three bytes each. Every channel stays within 0
            // to 250, so the rounded value fits a byte.
            unsigned char* px = &p.rgb[static_cast<size_t>((y * 180 + x) * 3)];
            px[0] = static_cast<unsigned char>(std::lround(r));
            px[1] = static_cast<unsigned char>(std::lround(g));
            px[2] = static_cast<unsigned char>(std::lround(b));
        }
    }
    return p;
}

// Gives empty text when there is no context or when glGetString returns null, so a label is never
// set from a null pointer.
std::string glText(GLenum name, bool haveContext) {
    if (!haveContext) return "";
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Only display 0 is read. An index outside the reported count, or a failed query, gives false with
// out unchanged. Depth comes from bytes per pixel, so 4 bytes give 32 bits.
bool enumerateDisplayMode(int index, DisplayMode& out) {
    SDL_DisplayMode mode{};
    if (index < 0 || index >= SDL_GetNumDisplayModes(0) || SDL_GetDisplayMode(0, index, &mode) != 0) return false;
    out.width = mode.w;
    out.height = mode.h;
    out.bitsPerPel = static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8;
    out.frequency = mode.refresh_rate;
    return true;
}

void openDialog(Dialog& dialog) {
    qSetupDialog& tables = setupDialogTables();
    dialog.setCaption(mainWindow.title);

    // The temporary context is needed for glGetString, the extension checks and GL_MAX_SAMPLES_EXT
    // below. It is released at the end on both multisample branches.
    bool haveContext = dialog.createTemporaryContext();
    dialog.setItemText(IDC_VENDOR, glText(GL_VENDOR, haveContext));
    dialog.setItemText(IDC_RENDERER, glText(GL_RENDERER, haveContext));
    dialog.setItemText(IDC_VERSION, glText(GL_VERSION, haveContext));

    for (const std::string& item : tables.fillModes(enumerateDisplayMode, mainWindow.colorBits))
        dialog.listAdd(IDC_MODES, item);
    SDL_DisplayMode desktop{};
    int screenWidth = 0, screenHeight = 0;
    // When the desktop mode can't be read, preselectMode gets a 0 x 0 screen.
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        screenWidth = desktop.w;
        screenHeight = desktop.h;
    }
    dialog.listSelect(IDC_MODES, tables.preselectMode(mainWindow.width, mainWindow.height, mainWindow.hz,
                                                      screenWidth, screenHeight, mainWindow.fullscreen));

    dialog.checkRadio(IDC_WINDOWED, IDC_FULLSCREEN, mainWindow.fullscreen ? IDC_FULLSCREEN : IDC_WINDOWED);
    dialog.setChecked(IDC_VSYNC, openGL.vsync);

    for (int size : qSetupDialog::textureSizes) dialog.listAdd(IDC_TEXTURE, std::to_string(size));
    dialog.listSelect(IDC_TEXTURE, qSetupDialog::textureItem(mainWindow.texture));

    // Multisampling is offered only when both extensions are present; otherwise the list stays
    // empty and disabled.
    if (glLoaderHasExtension("GL_EXT_framebuffer_blit") && glLoaderHasExtension("GL_EXT_framebuffer_multisample")) {
        GLint samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES_EXT, &samples);
        for (const std::string& item : tables.fillSamples(samples)) dialog.listAdd(IDC_MULTISAMPLE, item);
        dialog.listSelect(IDC_MULTISAMPLE, qSetupDialog::sampleItem(mainWindow.multisample, samples));
    } else {
        dialog.enable(IDC_MULTISAMPLE, false);
    }
    dialog.releaseTemporaryContext();
}

// The settings are seeded with the current values, so start() keeps whatever the choices leave
// unchanged. Every field is then copied back to mainWindow and openGL. end(1) closes the dialog
// with the nonzero result that runSetupDialog treats as accepted.
void startPressed(Dialog& dialog) {
    SetupChoices choices;
    choices.vsync = dialog.isChecked(IDC_VSYNC);
    choices.fullscreen = dialog.isChecked(IDC_FULLSCREEN);
    choices.modeItem = dialog.listSelection(IDC_MODES);
    choices.textureItem = dialog.listSelection(IDC_TEXTURE);
    choices.sampleItem = dialog.listSelection(IDC_MULTISAMPLE);

    SetupSettings settings;
    settings.width = mainWindow.width;
    settings.height = mainWindow.height;
    settings.hz = mainWindow.hz;
    settings.fullscreen = mainWindow.fullscreen;
    settings.vsync = openGL.vsync;
    settings.texture = mainWindow.texture;
    settings.multisample = mainWindow.multisample;
    setupDialogTables().start(choices, settings);

    openGL.vsync = settings.vsync;
    mainWindow.fullscreen = settings.fullscreen;
    mainWindow.width = settings.width;
    mainWindow.height = settings.height;
    mainWindow.hz = settings.hz;
    mainWindow.texture = settings.texture;
    mainWindow.multisample = settings.multisample;
    dialog.end(1);
}

}  // namespace

const DialogPicture& setupDialogPicture() {
    static const DialogPicture picture = makePicture();
    return picture;
}

const DialogTemplate& setupDialogTemplate() {
    static const DialogTemplate dialogTemplate = makeTemplate();
    return dialogTemplate;
}

qSetupDialog& setupDialogTables() {
    static qSetupDialog tables;
    return tables;
}

// Only InitDialog returns true. Commands from controls other than start and cancel change nothing.
bool setupDialogProc(Dialog& dialog, DialogMessage message, int id) {
    switch (message) {
    case DialogMessage::InitDialog:
        openDialog(dialog);
        return true;
    case DialogMessage::Command:
        if (id == IDC_START) startPressed(dialog);
        if (id == IDC_CANCEL) dialog.end(0);
        return false;
    case DialogMessage::Close:
        dialog.end(0);
        return false;
    }
    return false;
}

bool qWindow::runSetupDialog(HINSTANCE) {
    // Without the dialog setting, start-up goes ahead with the settings read so far. The instance
    // handle is not used.
    if (!dialog) return true;
    return runDialog(setupDialogTemplate(), setupDialogProc) != 0;
}
