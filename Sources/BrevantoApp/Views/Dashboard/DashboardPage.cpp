/*
 * Lays out the Dashboard's column: factory-made cards in fixed order around the Fans card, which
 * the page always makes itself. Its only live behavior is hiding the helper banner while the
 * helper is connected, re-checked on a coalesced refresh after each helper-state change.
 */
#include "BrevantoApp/Views/Dashboard/DashboardPage.h"

#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardHost.h"

namespace brevanto {

DashboardPage::DashboardPage(DashboardHost& host, const DashboardSlots& cards, QWidget* parent)
    : QWidget(parent), host_(host) {
    setWindowTitle(QStringLiteral("Dashboard"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    // A slot with no factory, or whose factory returns null, adds nothing and leaves its pointer
    // null.
    const auto place = [&](const DashboardCardFactory& factory) -> QWidget* {
        QWidget* card = factory ? factory(host_, this) : nullptr;
        if (card) column->addWidget(card);
        return card;
    };
    overheat_ = place(cards.overheatBanner);
    helper_ = place(cards.helperBanner);
    weather_ = place(cards.weatherCard);
    fans_ = new DashboardFanModule(host_, this);
    column->addWidget(fans_);
    heat_ = place(cards.heatSources);
    sensors_ = place(cards.sensorList);
    column->addStretch(1);

    // Several helper changes in one turn lead to a single refresh.
    host_.engine().helperState.onChange(this, [this] { refreshLater_.schedule(); });
    // Sets the banner's visibility at once instead of waiting for the first change.
    refresh();
}

void DashboardPage::refresh() {
    // The helper banner is the second card only while the helper is not connected.
    if (helper_) helper_->setVisible(!host_.engine().helperState().isConnected());
}

}  // namespace brevanto
