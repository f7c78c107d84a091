#pragma once
// What the Dashboard's cards share with the main window that hosts them, for
// as long as its content lives (the page itself is made again each time the
// Dashboard section is shown): the engine, the application's scene
// environment (the stored section, window actions), and the main window's
// view state the cards read — the name of a competing fan utility that may
// hold the SMC, kept current by the main window while the SMC is closed.
//
// The dashboard's own view state (the expanded sensor row, the heat-source
// period) belongs here too, beside the competitor name, so it outlives the page.
#include <QObject>
#include <QString>

#include <optional>

#include "BrevantoApp/Views/Dashboard/DashboardViewState.h"
#include "BrevantoApp/Views/SceneEnvironment.h"

namespace brevanto {

class BrevantoEngine;

class DashboardHost final : public QObject {
    Q_OBJECT
public:
    // Over the engine, which must outlive the host.
    DashboardHost(BrevantoEngine& engine, SceneEnvironment environment, QObject* parent = nullptr)
        : QObject(parent), engine_(engine), environment_(std::move(environment)) {}

    BrevantoEngine& engine() const { return engine_; }
    const SceneEnvironment& environment() const { return environment_; }
    // The expanded sensor row and the heat-source period, kept across pages.
    DashboardViewState& viewState() { return viewState_; }

    // The display name of a running competing fan utility, as last detected; none when none runs.
    const std::optional<QString>& competingFanController() const { return competingFanController_; }
    void setCompetingFanController(std::optional<QString> name) {
        if (name == competingFanController_) return;
        competingFanController_ = std::move(name);
        emit competingFanControllerChanged();
    }

signals:
    void competingFanControllerChanged();

private:
    BrevantoEngine& engine_;
    SceneEnvironment environment_;
    std::optional<QString> competingFanController_;
    DashboardViewState viewState_;
};

}  // namespace brevanto
