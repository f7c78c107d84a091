#pragma once
// A themed text that breaks its lines between words and, where a word (a long
// name, a search, a path) is longer than the line, inside that word, so every
// character of a user's text it quotes shows. A word-wrapping QLabel lets such
// a word run past both edges instead. A line break in the text starts a new
// line, so each paragraph wraps on its own and an empty line stays as a blank
// line between them. Lines are centred unless the alignment says otherwise.
#include "BrevantoApp/Views/Components/ThemedLabel.h"

class QTextLayout;

namespace brevanto {

class WrappingLabel final : public ThemedLabel {
public:
    WrappingLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // As wide as its text on one line, up to its maximum width.
    QSize sizeHint() const override;
    // With a fixed width, that width; otherwise a few characters wide, as
    // every line can break anywhere.
    QSize minimumSizeHint() const override;

    // What each line shows when the text is laid out `width` wide: a blank
    // line is empty, and the spaces a line ends with are left out.
    QStringList lines(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines of `width`; returns their height.
    double layOut(QTextLayout& layout, int width) const;
};

}  // namespace brevanto
