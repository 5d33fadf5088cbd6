// The dialog layer's control state and the start-up dialog's procedure on a
// dialog without a window (so without a GL context).
#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/qWindowSetupDialog.h"
#include "platform/window/GLLoader.h"

namespace {

// Builds a template with one control of each kind the tests use: a default button (1), a combo box
// (10), a radio pair (20 and 21), a label (30) and a group box with ID -1, each with a placeholder
// position and size.
DialogTemplate smallTemplate() {
    DialogTemplate t;
    t.caption = "caption";
    t.width = 100;
    t.height = 50;
    t.controls = {{1, ControlKind::DefPushButton, "ok", 0, 0, 10, 10},
                  {10, ControlKind::ComboBox, "", 0, 0, 10, 10},
                  {20, ControlKind::RadioButton, "a", 0, 0, 10, 10},
                  {21, ControlKind::RadioButton, "b", 0, 0, 10, 10},
                  {30, ControlKind::Label, "Static", 0, 0, 10, 10},
                  {-1, ControlKind::GroupBox, "group", 0, 0, 10, 10}};
    return t;
}

// Copies the settings it names from the `mainWindow` and `openGL` globals when it is built and
// writes them back when it is destroyed, so a test that changes them hands the next test the
// values it found; fields it does not name, such as `mainWindow.dialog`, are not restored.
struct SavedSettings {
    SavedSettings()
        : title(mainWindow.title), width(mainWindow.width), height(mainWindow.height), hz(mainWindow.hz),
          fullscreen(mainWindow.fullscreen), texture(mainWindow.texture), multisample(mainWindow.multisample),
          vsync(openGL.vsync) {}
    ~SavedSettings() {
        mainWindow.title = title;
        mainWindow.width = width;
        mainWindow.height = height;
        mainWindow.hz = hz;
        mainWindow.fullscreen = fullscreen;
        mainWindow.texture = texture;
        mainWindow.multisample = multisample;
        openGL.vsync = vsync;
    }
    std::string title;
    int width, height, hz;
    bool fullscreen;
    int texture, multisample;
    bool vsync;
};

}  // namespace

// List calls return the index of the added item, or -1 when the ID is not a list or not a control
// at all; selecting outside the items clears the selection rather than keeping the old one.
TEST(DialogControls, ListsChecksTextsAndEnabling) {
    DialogTemplate t = smallTemplate();
    Dialog d(t);
    EXPECT_EQ(d.caption(), "caption");
    EXPECT_EQ(d.listSelection(10), -1);
    EXPECT_EQ(d.listAdd(10, "first"), 0);
    EXPECT_EQ(d.listAdd(10, "second"), 1);
    // ID 30 is a label, so adding to it is refused like the unknown ID 99.
    EXPECT_EQ(d.listAdd(30, "not a list"), -1);
    EXPECT_EQ(d.listAdd(99, "no control"), -1);
    d.listSelect(10, 1);
    EXPECT_EQ(d.listSelection(10), 1);
    EXPECT_EQ(d.listItem(10, 1), "second");
    d.listSelect(10, 2);  // out of range: nothing selected
    EXPECT_EQ(d.listSelection(10), -1);
    // Selecting item 0 and then -1 shows that -1 also clears a valid selection.
    d.listSelect(10, 0);
    d.listSelect(10, -1);
    EXPECT_EQ(d.listSelection(10), -1);

    // `checkRadio(first, last, which)` checks `which` and unchecks the rest of the range 20..21,
    // so the second call moves the check back to 20.
    d.checkRadio(20, 21, 21);
    EXPECT_FALSE(d.isChecked(20));
    EXPECT_TRUE(d.isChecked(21));
    d.checkRadio(20, 21, 20);
    EXPECT_TRUE(d.isChecked(20));
    EXPECT_FALSE(d.isChecked(21));

    d.setItemText(30, "vendor");
    EXPECT_EQ(d.itemText(30), "vendor");
    // ID -1 belongs to the group box; text set through that ID is not kept and reads back empty.
    d.setItemText(-1, "ignored");
    EXPECT_EQ(d.itemText(-1), "");

    EXPECT_TRUE(d.isEnabled(10));
    d.enable(10, false);
    EXPECT_FALSE(d.isEnabled(10));

    // `end` both marks the dialog ended and records the value `result` later returns.
    EXPECT_FALSE(d.ended());
    d.end(1);
    EXPECT_TRUE(d.ended());
    EXPECT_EQ(d.result(), 1);
    EXPECT_FALSE(d.createTemporaryContext());  // no window
}

// Pins the start-up template: 242 by 143 units, 15 controls with start and cancel first, and a 180
// by 60 picture stored as 3 bytes per pixel, so 180 * 60 * 3 = 32400 bytes.
TEST(SetupDialogProcedure, TemplateMatchesTheResource) {
    const DialogTemplate& t = setupDialogTemplate();
    EXPECT_EQ(t.width, 242);
    EXPECT_EQ(t.height, 143);
    ASSERT_EQ(t.controls.size(), 15u);
    EXPECT_EQ(t.controls[0].id, 1);
    EXPECT_EQ(t.controls[0].kind, ControlKind::DefPushButton);
    EXPECT_EQ(t.controls[0].text, "start");
    EXPECT_EQ(t.controls[1].text, "cancel");
    ASSERT_NE(t.picture, nullptr);
    EXPECT_EQ(t.picture->width, 180);
    EXPECT_EQ(t.picture->height, 60);
    EXPECT_EQ(t.picture->rgb.size(), 180u * 60u * 3u);
}

// With no GL context, `InitDialog` returns true, takes the caption from `mainWindow.title`, leaves
// the vendor, renderer and version texts empty, and disables the empty multisample list. The
// radios and the vsync box follow the settings, and the texture list holds three sizes.
TEST(SetupDialogProcedure, WithoutContextInfoIsEmptyAndMultisampleDisabled) {
    SavedSettings saved;
    mainWindow.title = "My Show";
    mainWindow.texture = 128;
    mainWindow.multisample = 0;
    mainWindow.fullscreen = false;
    openGL.vsync = true;
    Dialog d(setupDialogTemplate());
    EXPECT_TRUE(setupDialogProc(d, DialogMessage::InitDialog, 0));
    EXPECT_EQ(d.caption(), "My Show");
    EXPECT_EQ(d.itemText(IDC_VENDOR), "");
    EXPECT_EQ(d.itemText(IDC_RENDERER), "");
    EXPECT_EQ(d.itemText(IDC_VERSION), "");
    EXPECT_FALSE(d.isEnabled(IDC_MULTISAMPLE));
    EXPECT_EQ(d.listCount(IDC_MULTISAMPLE), 0);
    EXPECT_FALSE(glLoaderReady());  // no context: the loader stays uninitialised
    EXPECT_TRUE(d.isChecked(IDC_WINDOWED));
    EXPECT_FALSE(d.isChecked(IDC_FULLSCREEN));
    EXPECT_TRUE(d.isChecked(IDC_VSYNC));
    EXPECT_EQ(d.listCount(IDC_TEXTURE), 3);
    EXPECT_EQ(d.listItem(IDC_TEXTURE, 2), "1024");
    EXPECT_EQ(d.listSelection(IDC_TEXTURE), -1);  // 128 is not listed

    // The user unchecks vsync, picks full screen and 512, and presses start.
    d.setChecked(IDC_VSYNC, false);
    // Item 1 of the texture list is the one the test expects to give 512 once the dialog is
    // started.
    d.checkRadio(IDC_WINDOWED, IDC_FULLSCREEN, IDC_FULLSCREEN);
    d.listSelect(IDC_TEXTURE, 1);
    // The start command returns false, ends the dialog with 1 and copies the controls into the
    // globals. The multisample setting stays 0 because its list had no items to choose.
    EXPECT_FALSE(setupDialogProc(d, DialogMessage::Command, IDC_START));
    EXPECT_TRUE(d.ended());
    EXPECT_EQ(d.result(), 1);
    EXPECT_FALSE(openGL.vsync);
    EXPECT_TRUE(mainWindow.fullscreen);
    EXPECT_EQ(mainWindow.texture, 512);
    EXPECT_EQ(mainWindow.multisample, 0);
}

// Runs once with a cancel command and once with a close message; each time the controls are
// changed first, and ending with 0 must leave vsync on and the texture at 1024.
TEST(SetupDialogProcedure, CancelAndCloseEndWithZeroAndCopyNothing) {
    for (DialogMessage message : {DialogMessage::Command, DialogMessage::Close}) {
        SavedSettings saved;
        mainWindow.texture = 1024;
        openGL.vsync = true;
        Dialog d(setupDialogTemplate());
        setupDialogProc(d, DialogMessage::InitDialog, 0);
        d.setChecked(IDC_VSYNC, false);
        d.listSelect(IDC_TEXTURE, 0);
        // Both passes send `IDC_CANCEL` as the parameter, and the close message also ends the
        // dialog with 0.
        setupDialogProc(d, message, IDC_CANCEL);
        EXPECT_TRUE(d.ended());
        EXPECT_EQ(d.result(), 0);
        EXPECT_TRUE(openGL.vsync);
        EXPECT_EQ(mainWindow.texture, 1024);
    }
}

// With the dialog setting off, `runSetupDialog` returns true at once, even with a null argument.
TEST(SetupDialogProcedure, DialogSettingOffRunsNothing) {
    SavedSettings saved;
    mainWindow.dialog = false;
    EXPECT_TRUE(mainWindow.runSetupDialog(nullptr));
}
