#pragma once
// The helper's status as the Settings form shows it: a symbol in the state's
// colour and a text in the state's text colour (a warning's deeper, to stay
// readable), in the caption role. The text of an unavailable
// helper is a sentence about its reason, shown as plain text, wrapped
// rather than cut. Assistive technologies read the badge as one static text,
// the status, and hear of each change.
#include <QWidget>

#include <string>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class ThemedLabel;

class HelperStatusBadge : public QWidget {
    Q_OBJECT
public:
    static constexpr int symbolSide = 16;

    explicit HelperStatusBadge(QWidget* parent = nullptr);

    void apply(const QString& text, const std::string& symbol, const Theme::AdaptiveColor& tint,
               const Theme::AdaptiveColor& textColor);

    QString text() const;
    const std::string& symbol() const { return symbol_; }
    // The symbol's colour; the text's is its label's.
    const Theme::AdaptiveColor& tint() const { return tint_; }
    ThemedLabel* textLabel() const { return label_; }

private:
    class SymbolMark;
    SymbolMark* mark_;
    ThemedLabel* label_;
    std::string symbol_;
    Theme::AdaptiveColor tint_;
};

}  // namespace brevanto
