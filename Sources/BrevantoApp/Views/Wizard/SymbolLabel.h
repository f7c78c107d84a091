#pragma once
// A status line: a symbol and a short text side by side, in the callout face,
// medium weight (the wizard's helper and notification states). The text takes
// the symbol's colour unless it is given its own (a warning's text is deeper
// than its symbol, to stay readable). The text is plain; assistive
// technologies read it as a static text of the text, and hear of each change.
#include <optional>
#include <QWidget>

#include <string>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 6;

    explicit SymbolLabel(QWidget* parent = nullptr);

    void setContent(const std::string& symbol, const QString& text, Theme::AdaptiveColor color,
                    std::optional<Theme::AdaptiveColor> textColor = std::nullopt);
    const std::string& symbol() const { return symbol_; }
    const QString& text() const { return text_; }
    // The symbol's colour.
    const Theme::AdaptiveColor& color() const { return color_; }
    const Theme::AdaptiveColor& textColor() const { return textColor_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QString text_;
    Theme::AdaptiveColor color_;
    Theme::AdaptiveColor textColor_;
};

}  // namespace brevanto
