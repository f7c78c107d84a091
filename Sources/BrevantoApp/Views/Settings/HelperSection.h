#pragma once
// The Settings form's Fan-Control Helper section: "Status" with the helper's
// badge, the helper action for the current state (install, approve, or
// refresh while connecting; nothing once connected; never a removal) and
// the caption.
#include "BrevantoApp/Views/Components/CCModuleCard.h"

namespace brevanto {

class BrevantoEngine;
class HelperStateActionView;
class HelperStatusBadge;
struct HelperSectionState;

class HelperSection : public CCModuleCard {
    Q_OBJECT
public:
    HelperSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    void apply(const HelperSectionState& state);

    HelperStatusBadge* badge() const { return badge_; }
    HelperStateActionView* actions() const { return actions_; }

private:
    HelperStatusBadge* badge_;
    HelperStateActionView* actions_;
};

}  // namespace brevanto
