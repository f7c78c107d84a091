#pragma once
// The Dashboard's helper banner: why fan control is not running, and the one
// step that moves the fan-control helper on (install it, approve it, or check
// again). An untitled module card tinted with the state's colour: a lock-shield
// symbol in that colour, the title and subtitle, and the helper-state actions
// (prominent, without the "Connecting…" caption).
//
// The words come from helperStatusWording(), shared with the panel's status
// line: they follow the helper state and whether the SMC is open (with the
// SMC closed no helper step is offered, as none can help). The banner takes
// no room while the helper is connected.
#include <QWidget>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Dashboard/DashboardCard.h"

namespace brevanto {

class CCSpinningSymbol;
class HelperStateActionView;
class ThemedLabel;

class HelperBanner : public CCModuleCard {
    Q_OBJECT
public:
    static constexpr double padding = 16;
    static constexpr int spacing = 12;
    static constexpr int textSpacing = 2;

    struct Presentation {
        bool shown = false;  // not while the helper is connected
        QString title;
        QString subtitle;
        Theme::AdaptiveColor tint;
        bool showsAction = false;
        bool operator==(const Presentation&) const = default;
    };

    // The pure step.
    static Presentation present(const SMCDriverActor::HelperState& state, bool smcAvailable);

    // Over the engine, which must outlive the banner.
    explicit HelperBanner(BrevantoEngine& engine, QWidget* parent = nullptr);

    void refresh();
    const Presentation& presentation() const { return presentation_; }

    CCSpinningSymbol* symbol() const { return symbol_; }
    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* subtitleLabel() const { return subtitle_; }
    // The action area (hidden while no step is offered) and its actions.
    QWidget* actionArea() const { return actionArea_; }
    HelperStateActionView* actions() const { return actions_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reload();

    BrevantoEngine& engine_;
    Presentation presentation_;
    CCSpinningSymbol* symbol_;
    ThemedLabel* title_;
    ThemedLabel* subtitle_;
    QWidget* actionArea_;
    HelperStateActionView* actions_;
    SelfHiding selfHiding_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
