/*
 * Builds the first-run dialog: fixed to its content's size, window-modal and deleted on close. It
 * holds a SheetBackdrop that takes the factory's content. Its finished signal marks the setup done
 * on the engine.
 */
#include "BrevantoApp/Views/MainWindow/FirstRunSheet.h"

#include <QPointer>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/SheetBackdrop.h"

namespace brevanto {

FirstRunSheet::FirstRunSheet(const SceneEnvironment& environment, const FirstRunContentFactory& content,
                             QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Welcome to Brevanto"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // As large as its content and no larger: nothing to resize or maximise.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* ground = new SheetBackdrop(this);
    outer->addWidget(ground);
    auto* inner = new QVBoxLayout(ground);
    inner->setContentsMargins(0, 0, 0, 0);
    if (environment.engine) followEngineEnvironment(this, *environment.engine);
    if (content) {
        // The dismiss action holds a QPointer, so calling it after the sheet is gone does nothing.
        content_ = content(environment, [self = QPointer<FirstRunSheet>(this)] {
            if (self) self->close();
        }, ground);
    }
    // A factory that is empty or returns null leaves the backdrop empty.
    if (content_) inner->addWidget(content_);
    // Whatever closes the sheet, the setup counts as done.
    connect(this, &QDialog::finished, this, [engine = environment.engine] {
        if (engine) engine->hasCompletedFirstRunSetup.assign(true);
    });
}

}  // namespace brevanto
