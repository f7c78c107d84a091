#pragma once
// The application's three windows and what they hold until their own views
// exist: the main window ("main", titled "Brevanto" or as its content names
// itself: "Sensors" while the Sensors page is shown), the Settings window and
// the "Panel Preview" window. Each window's content comes from a factory the
// application holds, so the main view, the pages, the settings form and the
// panel plug in without touching the windows.
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/SceneEnvironment.h"

namespace brevanto {

// One page of the main window, made as a child of `parent`.
using PageFactory = std::function<QWidget*(const SceneEnvironment& environment, QWidget* parent)>;
using PageFactories = std::map<MainViewSection::Value, PageFactory>;
// The main window's whole content (sidebar, toolbar and pages).
using MainContentFactory =
    std::function<QWidget*(const SceneEnvironment& environment, const PageFactories& pages, QWidget* parent)>;
// The settings form of the Settings window (and of the Settings page).
using SettingsContentFactory = std::function<QWidget*(const SceneEnvironment& environment, QWidget* parent)>;

// The main window. Deleted when closed, made again when opened again; the
// start-up task runs once for each (its first show, not an un-minimise).
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1100, 800};
    static constexpr QSize minimumContentSize{820, 620};

    explicit MainWindow(QWidget* content);

signals:
    void contentFirstShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
};

}  // namespace brevanto
