#pragma once
// The panel's footer: "Open Brevanto" (the main window on the page it showed
// last), then at the trailing end the Settings gear (the main window on
// Settings) and "Quit" (the application's orderly quit, without asking).
// Each carries the hover wash. The buttons only ask; the panel acts.
#include <QWidget>

#include "BrevantoApp/Views/Components/AccessibleButton.h"

namespace brevanto {

class PanelFooter final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 4;
    static constexpr double cornerRadius = 6;

    explicit PanelFooter(QWidget* parent = nullptr);

    AccessibleButton* openButton() const { return open_; }
    AccessibleButton* settingsButton() const { return settings_; }
    AccessibleButton* quitButton() const { return quit_; }

signals:
    void openRequested();
    void settingsRequested();
    void quitRequested();

private:
    AccessibleButton* open_;
    AccessibleButton* settings_;
    AccessibleButton* quit_;
};

}  // namespace brevanto
