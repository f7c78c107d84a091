#pragma once
// The Dashboard's overheat banner: an overheat, alert-rule or fan-health
// message that the alerts manager could not deliver as a notification, shown
// until the user dismisses it. An untitled module card tinted with the colour
// of 85 °C: a flame, the message (plain text, wrapped) and a dismiss button.
//
// The message lives in the alerts manager: a later alert replaces it in the
// same banner; dismissing clears it there and changes nothing else in the
// manager (its spacing and memory of raised conditions stay). The banner moves
// in from the top and fades (only fades under Reduce Motion) on the bouncy
// spring, and takes no room while there is no message. A new message in the
// banner shown cross-fades with the old one, the card's height following, on
// the same spring (0.15 s ease-in-out under Reduce Motion).
#include <QPushButton>

#include "BrevantoApp/Engine/AlertsManager.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/RevealBox.h"

namespace brevanto {

class CCModuleCard;
class CCSpinningSymbol;
class CrossFadeLabel;

class OverheatAlertBanner : public RevealBox {
    Q_OBJECT
public:
    static constexpr double padding = 16;
    static constexpr int spacing = 12;
    static constexpr int dismissGlyph = 16;
    // The colour of the card's tint and of the flame.
    static QColor tintColor();

    struct Presentation {
        bool shown = false;
        QString message;
        bool operator==(const Presentation&) const = default;
    };
    static Presentation present(const std::optional<std::string>& inAppAlert);

    // Over the alerts manager, which must outlive the banner.
    explicit OverheatAlertBanner(AlertsManager& alerts, QWidget* parent = nullptr);

    void refresh();
    const Presentation& presentation() const { return presentation_; }

    CCModuleCard* card() const { return card_; }
    CrossFadeLabel* messageLabel() const { return message_; }
    QPushButton* dismissButton() const { return dismiss_; }

private:
    void reload(bool animated);

    AlertsManager& alerts_;
    Presentation presentation_;
    CCModuleCard* card_;
    CCSpinningSymbol* flame_;
    CrossFadeLabel* message_;
    QPushButton* dismiss_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
