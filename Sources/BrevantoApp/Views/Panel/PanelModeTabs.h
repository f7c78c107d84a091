#pragma once
// The panel's mode tabs: Quiet, Balanced and Max side by side on a glass
// track, the active one on a small glass plate that slides from tab to tab
// (the snappy spring, or the short ease under Reduce Motion). Clicking an
// inactive tab selects that preset; clicking the active one hands the fans
// back to the system's automatic control. No tab is active under automatic
// control, a locked speed, turbo, per-fan targets or any other profile; while
// a custom mode runs Balanced is active (its profile is the balanced curve).
//
// For assistive technologies each tab is a toggle named by its title, with
// the value "On" or "Off" and a hint ("Capped", "Curve", "100%").
#include <QWidget>

#include <array>
#include <optional>
#include <string>

#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoShared/FanProfile.h"

namespace brevanto {

class BrevantoEngine;

// One tab: its symbol and title, primary when active, else secondary.
class PanelModeTab final : public AccessibleButton {
    Q_OBJECT
public:
    static constexpr int verticalPadding = 6;
    static constexpr int spacing = 5;
    static constexpr double cornerRadius = 6;

    PanelModeTab(const QString& title, std::string symbol, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    bool active_ = false;
};

class PanelModeTabs final : public QWidget {
    Q_OBJECT
public:
    static constexpr int inset = 3;
    static constexpr int spacing = 2;
    static constexpr double trackRadius = 10;
    static constexpr int framesPerSecond = 60;

    struct Tab {
        FanPreset preset;
        QString title;
        std::string symbol;
        QString hint;
        bool active = false;
        QString accessibleValue;  // "On" or "Off"
        bool operator==(const Tab&) const = default;
    };
    static std::array<Tab, 3> present(const std::optional<FanPreset>& activeTier);

    // Over the engine, which must outlive the tabs.
    explicit PanelModeTabs(BrevantoEngine& engine, QWidget* parent = nullptr);

    PanelModeTab* tab(FanPreset preset) const { return tabs_.at(std::size_t(preset.value())); }
    const std::optional<FanPreset>& activeTier() const { return shown_; }
    // Where the plate is drawn now; none while no plate shows.
    std::optional<QRectF> plateRect() const;
    // How strongly the plate shows now: 0 none, 1 fully.
    double platePresence() const;
    bool isAnimating() const;
    void tick() { ticker_.tick(); }
    void refresh() { refresh_.run(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reload();
    void tapped(FanPreset preset);

    BrevantoEngine& engine_;
    std::array<PanelModeTab*, 3> tabs_{};
    std::optional<FanPreset> shown_;
    bool applied_ = false;
    Theme::AnimatedValue position_;
    Theme::AnimatedValue presence_;
    Theme::GlassBackground track_;
    Theme::GlassBackground plate_;
    Theme::FrameTicker ticker_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
