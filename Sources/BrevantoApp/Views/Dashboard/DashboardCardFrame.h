#pragma once
// The frame every Dashboard card shares: a leading-aligned column padded 28
// points on the theme's content plate (corner radius 20), titled with the
// card's section label: the title in the panel-title font, primary colour,
// 6 points of room below it.
#include <QString>

#include "BrevantoApp/Theme/Glass.h"

class QVBoxLayout;

namespace brevanto {

class ThemedLabel;

// The title of a dashboard card.
ThemedLabel* makeDashboardSectionLabel(const QString& title, QWidget* parent = nullptr);

class DashboardCardFrame : public Theme::ContentPlate {
    Q_OBJECT
public:
    static constexpr int padding = 28;
    static constexpr double cornerRadius = 20;
    static constexpr int titleGap = 6;

    explicit DashboardCardFrame(QWidget* parent = nullptr);

    // The card's column, padded; the caller adds the title and the rows.
    QVBoxLayout* column() const { return column_; }

private:
    QVBoxLayout* column_;
};

}  // namespace brevanto
