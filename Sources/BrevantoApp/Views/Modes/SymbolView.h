#pragma once
// One symbol of the fixed table, drawn in a colour at a size; not a control.
// It can be revealed partly (0...1): its width and opacity follow, so it can
// fade in and out beside text without a jump.
#include <QWidget>

#include <string>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(std::string symbol, double glyphSize, Theme::AdaptiveColor color, QWidget* parent = nullptr,
               QFont::Weight weight = QFont::Normal);

    void setSymbol(std::string symbol);
    void setColor(Theme::AdaptiveColor color);
    void setReveal(double reveal);
    const std::string& symbol() const { return symbol_; }
    double reveal() const { return reveal_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    double glyphSize_;
    Theme::AdaptiveColor color_;
    QFont::Weight weight_;
    double reveal_ = 1;
};

}  // namespace brevanto
