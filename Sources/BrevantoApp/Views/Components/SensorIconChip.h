#pragma once
// A sensor's symbol on a 26-point rounded square of its tint at 16 %, the
// symbol itself in the tint. Decorative: the row that holds it carries the text.
#include <QWidget>

#include <string>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class SensorIconChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 26;
    static constexpr double cornerRadius = 7;
    static constexpr double fillOpacity = 0.16;

    SensorIconChip(std::string symbol, Theme::AdaptiveColor tint, QWidget* parent = nullptr);

    void setSymbol(std::string symbol);
    void setTint(Theme::AdaptiveColor tint);
    const std::string& symbol() const { return symbol_; }
    const Theme::AdaptiveColor& tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    Theme::AdaptiveColor tint_;
};

}  // namespace brevanto
