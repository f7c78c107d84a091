#pragma once
// The sheet that holds the first-run setup over the main window: a
// window-modal dialog on the engine's backdrop (its scene and frost set on
// the sheet itself, as a sheet inherits nothing), deleted when closed. Its
// content comes from a factory, which receives the action that dismisses the
// sheet. However the sheet goes (that action, Escape, the window's close
// button), the engine's first-run flag is set: the setup never shows again
// unless the setting is reset.
#include <QDialog>

#include <functional>

#include "BrevantoApp/Views/SceneEnvironment.h"

namespace brevanto {

// The first-run setup's content, made as a child of `parent`; `dismiss` closes the sheet.
using FirstRunContentFactory =
    std::function<QWidget*(const SceneEnvironment& environment, std::function<void()> dismiss, QWidget* parent)>;

class FirstRunSheet : public QDialog {
    Q_OBJECT
public:
    FirstRunSheet(const SceneEnvironment& environment, const FirstRunContentFactory& content, QWidget* parent);

    QWidget* content() const { return content_; }

private:
    QWidget* content_ = nullptr;
};

}  // namespace brevanto
