/*
 * Lays its text out with QTextLayout instead of QLabel's own wrapping, so lines break between
 * words or, failing that, inside a word. layOut is the one place that builds the lines.
 * heightForWidth, lines and paintEvent each run it on a fresh layout at the width they need, and
 * the size hints take their heights from heightForWidth.
 */
#include "BrevantoApp/Views/Components/WrappingLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace brevanto {

WrappingLabel::WrappingLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent)
    : ThemedLabel(text, font, std::move(color), parent) {
    setWordWrap(true);
    // Centred by default; layOut passes alignment() to every layout, so a caller's setAlignment
    // changes the lines too.
    setAlignment(Qt::AlignHCenter);
}

int WrappingLabel::heightForWidth(int width) const {
    QTextLayout layout;
    const QMargins margins = contentsMargins();
    // The side margins come off the width before layout and the top and bottom margins go back on
    // the height: width 200 with 4-pixel side margins is laid out 192 wide.
    return int(std::ceil(layOut(layout, width - margins.left() - margins.right()))) + margins.top() +
           margins.bottom();
}

QSize WrappingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    const QFontMetricsF metrics(font());
    double widest = 0;
    // The widest paragraph, measured as one unbroken line, sets the natural width.
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    }
    const int natural = int(std::ceil(widest)) + margins.left() + margins.right();
    const int width = std::min(natural, maximumWidth());
    return {width, heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const {
    if (minimumWidth() == maximumWidth()) return sizeHint();
    // Eight average character widths, or the natural width if that is narrower: an average of 7.2
    // pixels gives ceil(57.6) = 58.
    const int width = std::min(sizeHint().width(), int(std::ceil(QFontMetricsF(font()).averageCharWidth() * 8)));
    return {width, heightForWidth(width)};
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color().resolve(this));
    QTextLayout layout;
    layOut(layout, contentsRect().width());
    // Laid out at the contents width and drawn from the contents' top left, matching what
    // heightForWidth measured.
    layout.draw(&painter, contentsRect().topLeft());
}

QStringList WrappingLabel::lines(int width) const {
    QTextLayout layout;
    layOut(layout, width);
    const QString laidOut = layout.text();
    QStringList shown;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        QString part = laidOut.mid(line.textStart(), line.textLength());
        // The space or line separator a line breaks at is not shown.
        while (!part.isEmpty() && part.back().isSpace()) part.chop(1);
        shown << part;
    }
    return shown;
}

double WrappingLabel::layOut(QTextLayout& layout, int width) const {
    // The layout breaks a line only at a line separator, never at a newline
    // (it would run the paragraphs together); the label's own text, which a
    // screen reader reads, keeps its newlines.
    QString laidOut = text();
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(laidOut);
    layout.setFont(font());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width is clamped to at least 1, so a zero or negative width still lays lines out.
        line.setLineWidth(std::max(width, 1));
        // Each line sits directly under the one before, and the running sum of their heights is
        // what layOut returns.
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace brevanto
