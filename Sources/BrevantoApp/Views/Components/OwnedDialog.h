#pragma once
// Opens a sheet, dialog, save panel or message box as a window of its
// owner's window (the main window or the Settings window). Those windows
// float above ordinary windows, so a dialog a window manager does not know
// to belong to them opens underneath them; a modal one then blocks its owner
// while nobody can see it. Here the dialog is made transient for the native
// window of the owner's top-level window (never a helper window Qt made on
// the way), which a window manager keeps it above, and it is raised and
// activated as it opens.
//
// Like a sheet, it asks the window manager for a title and a close button
// only (nothing to minimise or maximise it with), and the desktop's Close
// command (Ctrl+W) cancels it as Escape does.
//
// While the owner's window is still on its way to the screen (a sheet asked
// for as the window first shows), the dialog opens once that window is on
// screen: the native window it stands above exists only then, as Qt may make
// it afresh when the window's level changes before it is mapped.
//
// When the dialog closes, the focus goes back to the control that opened it,
// where the user was, while that control is still shown and enabled (else it
// stays where the owner's window has it, or where the view puts it). A
// control clicked with the mouse may not hold the focus, so a view names the
// control that opened the dialog; without one it is the control that had the
// focus in the owner's window as the dialog opened.
//
// Return and Enter press the focused button in it (pressFocusedButtonOnReturn),
// and the application's commands that work in every window (Quit) work in it
// too, though it blocks its owner's window and that window's shortcuts.
#include <QList>

class QAction;
class QDialog;
class QWidget;

namespace brevanto {

// The commands every dialog opened here takes (the application's Quit, with
// its shortcut), from now on; kept while they live.
void setCommandsForEveryDialog(const QList<QAction*>& commands);

// Opens `dialog` (QDialog::open(): modal to its window) as a window of
// `owner`'s top-level window; `owner` none: the dialog's parent widget.
// `opener`: the control that opened it, which has the focus again once it
// closes (none: the control with the focus in the owner's window now).
void openOwnedDialog(QDialog& dialog, QWidget* owner = nullptr, QWidget* opener = nullptr);

}  // namespace brevanto
