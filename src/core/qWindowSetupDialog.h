#pragma once
// The start-up dialog: its template (resource 101), its picture (resource 102),
// its procedure and its tables. qWindow::runSetupDialog runs it.
#include "core/qSetupDialog.h"
#include "platform/dialog/Dialog.h"

enum SetupControl {
    IDC_START = 1,
    IDC_CANCEL = 2,
    IDC_VENDOR = 1001,
    IDC_RENDERER = 1002,
    IDC_VERSION = 1003,
    IDC_MODES = 1004,
    IDC_WINDOWED = 1005,
    IDC_FULLSCREEN = 1006,
    IDC_VSYNC = 1007,
    IDC_TEXTURE = 1008,
    IDC_MULTISAMPLE = 1009
};

const DialogTemplate& setupDialogTemplate();
const DialogPicture& setupDialogPicture();
// The procedure: opening fills the controls from mainWindow and openGL,
// "start" writes the choices back, "cancel" and closing end with 0.
bool setupDialogProc(Dialog& dialog, DialogMessage message, int id);
// The dialog's tables; they keep their contents after it closes.
qSetupDialog& setupDialogTables();
