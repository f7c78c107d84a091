#pragma once
// The desktop's Close command (Ctrl+W): the application's windows close on
// it, and a sheet or dialog in front answers it as Cancel, as a sheet of the
// platform does.
#include <QKeySequence>
#include <QList>

class QDialog;

namespace brevanto {

// The platform's Close keys, Ctrl+W always among them (a desktop theme may
// list only Ctrl+F4, or none).
QList<QKeySequence> closeCommandKeys();

// Ctrl+W (and the platform's other Close keys) in `dialog` reject it, as its
// Cancel and Escape do. Once per dialog.
void closeCommandCancels(QDialog& dialog);

}  // namespace brevanto
