#include "BrevantoApp/Views/Dashboard/DashboardPage.h"

#include <QVBoxLayout>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Dashboard/DashboardCard.h"
#include "BrevantoApp/Views/Dashboard/DashboardFanModule.h"
#include "BrevantoApp/Views/Dashboard/DashboardHost.h"

namespace brevanto {

DashboardPlaceholderCard::DashboardPlaceholderCard(const QString& title, QWidget* parent)
    : QWidget(parent), title_(title) {
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new DashboardCard(title, this);
    frame->titleLabel()->setAccessibleName(title);
    frame->column()->addWidget(new ThemedLabel(QStringLiteral("Not part of this build yet."), Theme::captionRole(),
                                               SystemColor::secondary(), frame));
    layout->addWidget(frame);
}

DashboardPage::DashboardPage(DashboardHost& host, const DashboardSlots& cards, QWidget* parent)
    : QWidget(parent), host_(host) {
    setWindowTitle(QStringLiteral("Dashboard"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    const auto place = [&](const DashboardCardFactory& factory, const QString& placeholder) -> QWidget* {
        QWidget* card = factory ? factory(host_, this)
                                : placeholder.isEmpty() ? nullptr : new DashboardPlaceholderCard(placeholder, this);
        if (card) column->addWidget(card);
        return card;
    };
    overheat_ = place(cards.overheatBanner, {});
    helper_ = place(cards.helperBanner, {});
    weather_ = place(cards.weatherCard, QStringLiteral("Weather"));
    fans_ = new DashboardFanModule(host_, this);
    column->addWidget(fans_);
    heat_ = place(cards.heatSources, QStringLiteral("Heat Sources"));
    sensors_ = place(cards.sensorList, QStringLiteral("Sensors"));
    column->addStretch(1);

    host_.engine().helperState.onChange(this, [this] { refreshLater_.schedule(); });
    refresh();
}

void DashboardPage::refresh() {
    // The helper banner is the second card only while the helper is not connected.
    if (helper_) helper_->setVisible(!host_.engine().helperState().isConnected());
}

}  // namespace brevanto
