#pragma once
// One line of plain text in a theme colour that shrinks its font, down to a
// given share of its size, when the text would not fit the label's width, and
// elides what still does not fit. A minimum scale of 1 makes it a plain
// eliding label. The text is drawn as it is, never as markup. In a font with
// monospaced digits (Theme::monospacedDigits) the digits keep their fixed
// advance, so a changing number keeps its width. Assistive technologies read
// it as a static text of the whole text when they ask; it tells of no change,
// since what it shows (a speed, a countdown) changes by itself.
#include <QFont>
#include <QString>
#include <QWidget>

#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class ShrinkingLabel : public QWidget {
    Q_OBJECT
public:
    ShrinkingLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, double minimumScale = 1.0,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(Theme::AdaptiveColor color);
    const Theme::AdaptiveColor& color() const { return color_; }
    // The label's font at full size.
    void setLabelFont(const QFont& font);
    double minimumScale() const { return minimumScale_; }
    // A text the label keeps room for besides its own (a figure's widest
    // value): it asks for the width of the wider of the two, so a shorter
    // text moves nothing beside it.
    void setTextToHold(const QString& text);

    // The share of the full size the text is drawn at in the current width.
    double scale() const;
    // The text as drawn in the current width (elided when even the smallest
    // size does not fit).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont scaledFont(double scale) const;

    QString text_;
    QString textToHold_;
    QFont font_;
    Theme::AdaptiveColor color_;
    double minimumScale_;
    Qt::Alignment alignment_;
};

}  // namespace brevanto
