/*
 * Builds a padded, top-aligned column on the content plate, and the card title label, whose bottom
 * margin leaves the title gap; the caller adds both the title and the rows.
 */
#include "BrevantoApp/Views/Dashboard/DashboardCardFrame.h"

#include <QVBoxLayout>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {

ThemedLabel* makeDashboardSectionLabel(const QString& title, QWidget* parent) {
    auto* label = new ThemedLabel(title, Theme::panelTitle(), Theme::primary(), parent);
    label->setContentsMargins(0, 0, 0, DashboardCardFrame::titleGap);
    label->setAccessibleName(title);
    return label;
}

DashboardCardFrame::DashboardCardFrame(QWidget* parent)
    : Theme::ContentPlate(cornerRadius, parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(padding, padding, padding, padding);
    // No spacing between rows: the title's margin and the caller set the gaps.
    column_->setSpacing(0);
    column_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace brevanto
