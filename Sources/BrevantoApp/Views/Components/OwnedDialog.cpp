#include "BrevantoApp/Views/Components/OwnedDialog.h"

#include <QAction>
#include <QDialog>
#include <QList>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "BrevantoApp/Views/Components/CloseCommand.h"
#include "BrevantoApp/Views/Components/FocusedButtonReturn.h"

namespace brevanto {

namespace {

// A sheet belongs to its window: a title and a close button, but nothing to
// minimise or maximise it with. Set before the native window exists, since
// new flags make Qt build that window afresh.
void askForSheetDecorations(QDialog& dialog) {
    const Qt::WindowFlags before = dialog.windowFlags();
    const Qt::WindowFlags flags =
        (before & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint | Qt::WindowFullscreenButtonHint |
                    Qt::WindowSystemMenuHint)) |
        Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (flags != before && !dialog.isVisible()) dialog.setWindowFlags(flags);
}

// Lives on the dialog: each time the dialog is about to be mapped it is made
// transient for the owner window's native window as it is then; until the
// dialog first opens it also waits for that window to come on screen. As the
// dialog goes, the control that opened it has the focus again.
class DialogOwnership final : public QObject {
public:
    static constexpr const char* name = "brevanto.dialogOwnership";

    DialogOwnership(QDialog& dialog, QWidget& ownerWindow)
        : QObject(&dialog), watched_(&dialog), dialog_(&dialog), owner_(&ownerWindow) {
        setObjectName(QString::fromLatin1(name));
        dialog.installEventFilter(this);
    }

    void setOpener(QWidget* opener) { opener_ = opener; }

    void open() {
        QWindow* handle = owner_ ? owner_->windowHandle() : nullptr;
        if (owner_ && owner_->isVisible() && handle && !handle->isExposed()) {
            // Not on screen yet: open once it is.
            if (waiting_ != handle) {
                if (waiting_) waiting_->removeEventFilter(this);
                waiting_ = handle;
                handle->installEventFilter(this);
            }
            return;
        }
        openNow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Compared as objects: the dialog's own events come until it is
        // gone, also while it is being destroyed.
        if (watched == watched_ && event->type() == QEvent::Show) {
            // Before the dialog is mapped, which is when the window manager
            // learns whom it belongs to.
            pointAtOwner();
        } else if (watched == watched_ && event->type() == QEvent::Hide && !event->spontaneous()) {
            returnFocus();
        } else if (watched == waiting_ && event->type() == QEvent::Expose && waiting_->isExposed()) {
            waiting_->removeEventFilter(this);
            waiting_.clear();
            // After the owner's own handling of the expose.
            QMetaObject::invokeMethod(this, [this] { openNow(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void pointAtOwner() {
        if (!dialog_ || !owner_ || owner_ == dialog_) return;
        QWindow* dialogHandle = dialog_->windowHandle();
        QWindow* ownerHandle = owner_->windowHandle();
        if (dialogHandle && ownerHandle && dialogHandle->transientParent() != ownerHandle) {
            dialogHandle->setTransientParent(ownerHandle);
        }
    }

    // Back to the control that opened the dialog, while it is there to take
    // it. The owner's window, not active yet, gives it the focus as it
    // becomes active again.
    void returnFocus() {
        if (!opener_ || !owner_ || opener_->window() != owner_ || !opener_->isVisible() || !opener_->isEnabled()) {
            return;
        }
        if (opener_->focusPolicy() == Qt::NoFocus) return;
        opener_->setFocus(Qt::OtherFocusReason);
    }

    void openNow() {
        if (!dialog_ || dialog_->isVisible()) return;
        // The native window exists before the dialog is shown, so that it
        // names its owner from the start.
        (void)dialog_->winId();
        pointAtOwner();
        dialog_->open();
        dialog_->raise();
        dialog_->activateWindow();
    }

    const QObject* watched_;
    QPointer<QDialog> dialog_;
    QPointer<QWidget> owner_;
    QPointer<QWindow> waiting_;
    QPointer<QWidget> opener_;
};

// The application's commands for every dialog, as set.
QList<QPointer<QAction>>& commandsForEveryDialog() {
    static QList<QPointer<QAction>> commands;
    return commands;
}

}  // namespace

void setCommandsForEveryDialog(const QList<QAction*>& commands) {
    QList<QPointer<QAction>>& kept = commandsForEveryDialog();
    kept.clear();
    for (QAction* command : commands) kept.append(command);
}

void openOwnedDialog(QDialog& dialog, QWidget* owner, QWidget* opener) {
    askForSheetDecorations(dialog);
    // The desktop's Close command (Ctrl+W) cancels it, as Escape does.
    closeCommandCancels(dialog);
    // A modal dialog blocks its owner's window, and with it that window's
    // shortcuts: the application's own commands (Quit) work from it too.
    for (const QPointer<QAction>& command : commandsForEveryDialog()) {
        if (command && !dialog.actions().contains(command.data())) dialog.addAction(command);
    }
    // Return presses the focused button.
    pressFocusedButtonOnReturn();
    if (owner == nullptr) owner = dialog.parentWidget();
    QWidget* ownerWindow = owner ? owner->window() : nullptr;
    auto* ownership = static_cast<DialogOwnership*>(
        dialog.findChild<QObject*>(QString::fromLatin1(DialogOwnership::name), Qt::FindDirectChildrenOnly));
    if (ownership == nullptr && ownerWindow != nullptr && ownerWindow != &dialog) {
        ownership = new DialogOwnership(dialog, *ownerWindow);
    }
    if (ownership != nullptr) {
        ownership->setOpener(opener ? opener : ownerWindow ? ownerWindow->focusWidget() : nullptr);
    }
    if (ownership == nullptr) {
        dialog.open();
        dialog.raise();
        dialog.activateWindow();
        return;
    }
    ownership->open();
}

}  // namespace brevanto
