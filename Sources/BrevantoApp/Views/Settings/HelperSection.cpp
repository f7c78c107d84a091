/*
 * Builds the Helper card as three stacked rows: a "Status" label with the helper's badge at the
 * trailing edge, the helper action view built on the engine, and a wrapped secondary caption.
 * apply() forwards only the badge's text, symbol, tint and text colour; it never touches the
 * action view, which works from the engine it was given.
 */
#include "BrevantoApp/Views/Settings/HelperSection.h"

#include <QHBoxLayout>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/HelperStateActionView.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Settings/HelperStatusBadge.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"

namespace brevanto {

namespace Text = SettingsPresenter::Text;

HelperSection::HelperSection(BrevantoEngine& engine, QWidget* parent)
    : CCModuleCard(Text::helper, 16, std::nullopt, parent) {
    auto* status = new QWidget(this);
    status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    auto* label = new ThemedLabel(Text::status, Theme::rowLabel(), Theme::primary(), status);
    row->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch between label and badge pushes the badge to the trailing edge at any card width.
    row->addStretch(1);
    badge_ = new HelperStatusBadge(status);
    // The label takes the badge as its buddy, so assistive technologies tie "Status" to it.
    label->setBuddy(badge_);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    addContent(status);

    // The step's button at its own size at the leading edge, not stretched across the card.
    actions_ = new HelperStateActionView(engine, false, true, this);
    addContent(actions_);

    auto* caption = new ThemedLabel(Text::helperCaption, Theme::captionRole(), SystemColor::secondary(), this);
    caption->wrapWords(QSizePolicy::Expanding, QSizePolicy::Minimum);
    addContent(caption);
}

void HelperSection::apply(const HelperSectionState& s) {
    badge_->apply(s.badgeText, s.badgeSymbol, s.badgeTint, s.badgeTextColor);
}

}  // namespace brevanto
