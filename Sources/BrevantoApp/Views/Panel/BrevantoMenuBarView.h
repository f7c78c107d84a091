#pragma once
// The menu-bar panel: what the status item's popover and the "Panel Preview"
// window show. One column 360 points wide over the user's backdrop scene
// (under Reduce Transparency the plain card colour), top to bottom:
//
//   the hero       the displayed temperature and one meter per fan
//   status line    why the fans are not being driven, while they are not
//   ───────
//   controls       Mode tabs, Custom Modes (when there are any), Fan speed,
//                  Turbo; or "This Mac has no controllable fans." (while the
//                  SMC cannot be read, that the fans cannot be read)
//   ───────
//   footer         Open Brevanto, Settings, Quit
//
// The panel is made afresh each time it is shown and holds nothing of the
// engine's across openings: every part reads the engine when built and
// follows its changes while it lives. Views write to the engine only from
// the user's clicks and drags.
#include <optional>

#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Panel/MenuBarPanelActions.h"
#include "BrevantoApp/Views/SceneEnvironment.h"
#include "BrevantoApp/Views/StatusItem/PanelContent.h"

namespace brevanto {

class BrevantoEngine;
class PanelCustomModeRows;
class PanelFooter;
class PanelHeroSection;
class PanelModeTabs;
class PanelSpeedSection;
class PanelTurboSection;
class ThemedLabel;

class BrevantoMenuBarView final : public AmbientBackdrop {
    Q_OBJECT
public:
    static constexpr int panelWidth = 360;
    static constexpr int padding = 16;
    static constexpr int controlSpacing = 18;
    // The backdrop's texture at the panel's small size.
    static constexpr double textureScale = 0.34;
    // The card colour over the backdrop at full frost.
    static constexpr double frostOpacity = 0.85;

    // Over `environment.engine`, which must be set and outlive the panel.
    BrevantoMenuBarView(SceneEnvironment environment, std::optional<MenuBarPanelBridge> bridge,
                        QWidget* parent = nullptr);

    // ---- the parts (tests, screenshots) ---------------------------------------------
    PanelHeroSection* hero() const { return hero_; }
    ThemedLabel* statusLine() const { return statusLine_; }
    QWidget* controls() const { return controls_; }
    ThemedLabel* noFansNote() const { return noFans_; }
    PanelModeTabs* modeTabs() const { return modeTabs_; }
    PanelCustomModeRows* customModes() const { return customModes_; }
    PanelSpeedSection* speed() const { return speed_; }
    PanelTurboSection* turbo() const { return turbo_; }
    PanelFooter* footer() const { return footer_; }
    const MenuBarPanelActions& actions() const { return actions_; }
    // Reads the engine now in every part.
    void refreshAll();

    // As tall as the column needs in the panel's own width, where wrapped
    // text (the hero's caption, the status line) takes the lines it takes
    // when shown, not in the width its parts would ask for on their own.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reload();

    SceneEnvironment environment_;
    BrevantoEngine& engine_;
    MenuBarPanelActions actions_;
    PanelHeroSection* hero_;
    ThemedLabel* statusLine_;
    QWidget* controls_;
    ThemedLabel* noFans_;
    PanelModeTabs* modeTabs_;
    PanelCustomModeRows* customModes_;
    PanelSpeedSection* speed_;
    PanelTurboSection* turbo_;
    PanelFooter* footer_;
    CoalescedRefresh refresh_;
};

// The panel content factory of the status item and the preview window: the
// panel over the environment's engine (an empty placeholder without one).
QWidget* makeMenuBarPanel(const SceneEnvironment& environment, std::optional<MenuBarPanelBridge> bridge,
                          QWidget* parent);

}  // namespace brevanto
