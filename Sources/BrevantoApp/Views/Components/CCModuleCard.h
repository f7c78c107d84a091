#pragma once
// The control-centre module card: a column, 12 points between its rows, of an
// optional title (section-header font, primary colour) and the content,
// padded on every side, as wide as its container with its content leading-
// aligned, on glass in a rounded rectangle of radius 20 (optionally tinted,
// not interactive) with the medium panel shadow behind it.
#include <QString>
#include <QVBoxLayout>

#include <optional>

#include "BrevantoApp/Theme/Glass.h"

namespace brevanto {

class ThemedLabel;

class CCModuleCard : public Theme::GlassSurface {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;
    static constexpr int rowSpacing = 12;

    // No title: no title row at all.
    CCModuleCard(std::optional<QString> title, double padding, std::optional<QColor> tint = std::nullopt,
                 QWidget* parent = nullptr);

    // Adds a row of content under the title, leading-aligned (a row that
    // expands horizontally takes the card's whole inner width).
    void addContent(QWidget* content);
    void addContent(QLayout* content);
    // The title's label; none without a title.
    ThemedLabel* titleLabel() const { return title_; }
    QVBoxLayout* column() const { return column_; }

private:
    QVBoxLayout* column_;
    ThemedLabel* title_ = nullptr;
};

}  // namespace brevanto
