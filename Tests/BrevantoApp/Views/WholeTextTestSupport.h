#pragma once
// Whether a label shows all of its text: the ink its own drawing leaves,
// against the ink of the same text drawn on one line wide enough for it. A
// word cut at either edge, or a line that falls outside the label, leaves
// less.
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>

namespace brevanto::test {

// The ink in `image`: its alpha summed over every pixel.
inline double inkOf(const QImage& image) {
    double ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y));
    }
    return ink;
}

// The label's ink as a share of its text's ink on one unbroken line: 1 when
// every glyph is drawn.
inline double drawnShareOfText(QLabel& label) {
    QImage drawn(label.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    label.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QFontMetricsF metrics(label.font());
    QImage whole(int(metrics.horizontalAdvance(label.text())) + 20, int(metrics.height()) + 10,
                 QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    {
        QPainter painter(&whole);
        painter.setFont(label.font());
        painter.setPen(label.palette().color(QPalette::WindowText));
        painter.drawText(QPointF(10, 5 + metrics.ascent()), label.text());
    }
    return inkOf(drawn) / inkOf(whole);
}

}  // namespace brevanto::test
