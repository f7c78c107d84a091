/*
 * Shows why fan control is not running, in a banner whose state comes from the engine's helper
 * state and SMC availability. present() turns those two values into wording; the banner is shown
 * only while the helper is not connected. Changes to either value schedule reload(). reload()
 * stores the presentation, sets the symbol's colour, updates the texts only while shown, toggles
 * the action area and refreshes the actions. It hands the shown flag to the self-hiding helper
 * last. The glass tint is resolved again on every paint.
 */
#include "BrevantoApp/Views/Dashboard/HelperBanner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/HelperStateActionView.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {

HelperBanner::Presentation HelperBanner::present(const SMCDriverActor::HelperState& state, bool smcAvailable) {
    const HelperStatusWording words = helperStatusWording(state, smcAvailable);
    Presentation p;
    // Only the connection decides whether the banner shows; the wording decides only what it says.
    p.shown = !state.isConnected();
    p.title = words.title;
    p.subtitle = words.subtitle;
    p.tint = words.tint;
    p.showsAction = words.offersHelperStep;
    return p;
}

HelperBanner::HelperBanner(BrevantoEngine& engine, QWidget* parent)
    : CCModuleCard(std::nullopt, padding, std::nullopt, parent), engine_(engine), refresh_(this, [this] { reload(); }) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    symbol_ = new CCSpinningSymbol("lock.shield.fill", 0, Theme::bannerGlyph(), Theme::primary(), this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(textSpacing);
    title_ = new ThemedLabel(QString(), Theme::sectionHeader(), Theme::primary(), this);
    subtitle_ = new ThemedLabel(QString(), Theme::stateSubtitle(), SystemColor::secondary(), this);
    for (ThemedLabel* label : {title_, subtitle_}) {
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    // The texts take the spare width with stretch 1, so the symbol and action area keep their
    // natural size.
    row->addLayout(texts, 1);

    actionArea_ = new QWidget(this);
    auto* action = new QHBoxLayout(actionArea_);
    action->setContentsMargins(0, 0, 0, 0);
    actions_ = new HelperStateActionView(engine_, true, false, actionArea_);
    action->addWidget(actions_);
    row->addWidget(actionArea_, 0, Qt::AlignVCenter);
    addContent(row);

    engine_.helperState.onChange(this, [this] { refresh_.schedule(); });
    engine_.smcAvailable.onChange(this, [this] { refresh_.schedule(); });
    refresh();
}

void HelperBanner::refresh() { refresh_.run(); }

void HelperBanner::paintEvent(QPaintEvent* event) {
    // The tint in the appearance the banner is drawn in.
    glass().setTint(presentation_.tint.resolve(this));
    CCModuleCard::paintEvent(event);
}

void HelperBanner::reload() {
    presentation_ = present(engine_.helperState(), engine_.smcAvailable());
    const Presentation& p = presentation_;
    // The card, the symbol, the texts and the action follow one state.
    update();
    symbol_->setForeground(severitySymbolColor(p.tint));
    // A banner on its way out keeps its texts: it does not tell a screen
    // reader a state the sidebar's status line already tells.
    if (p.shown) {
        title_->setText(p.title);
        subtitle_->setText(p.subtitle);
    }
    actionArea_->setVisible(p.showsAction);
    actions_->refresh();
    // Comes after the texts and the action area are set, so the banner is shown only once they
    // match the new state.
    selfHiding_.apply(this, p.shown);
}

}  // namespace brevanto
