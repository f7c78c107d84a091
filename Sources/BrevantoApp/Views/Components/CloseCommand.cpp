/*
 * Makes Ctrl+W a Close key wherever the platform's bindings are used, and gives a dialog shortcuts
 * that reject it on those keys.
 */
#include "BrevantoApp/Views/Components/CloseCommand.h"

#include <QDialog>
#include <QShortcut>

namespace brevanto {

namespace {
// Marks this module's shortcuts so a second call on a dialog finds them.
constexpr const char* closeShortcutName = "brevanto.closeCommand";
}

QList<QKeySequence> closeCommandKeys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
    // Removing first and then prepending keeps Ctrl+W listed once, and first.
    keys.removeAll(ctrlW);
    keys.prepend(ctrlW);
    return keys;
}

void closeCommandCancels(QDialog& dialog) {
    if (dialog.findChild<QShortcut*>(QString::fromLatin1(closeShortcutName), Qt::FindDirectChildrenOnly)) return;
    for (const QKeySequence& keys : closeCommandKeys()) {
        auto* shortcut = new QShortcut(keys, &dialog);
        shortcut->setObjectName(QString::fromLatin1(closeShortcutName));
        // Only while the dialog's own window is active.
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, &dialog, &QDialog::reject);
    }
}

}  // namespace brevanto
