#pragma once
// A small button showing one symbol of the fixed table, centred in a square
// (26 points unless told otherwise), in the secondary colour; optionally on
// the quaternary fill in a rounded rectangle of radius 7.
#include <string>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Modes/AccessibleButton.h"

namespace brevanto {

class SymbolButton : public AccessibleButton {
    Q_OBJECT
public:
    static constexpr int side = 26;
    static constexpr double cornerRadius = 7;

    SymbolButton(std::string symbol, const QFont& font, bool filled, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QFont font_;
    bool filled_;
};

}  // namespace brevanto
