#pragma once
// Whether a label shows all of its text: the ink its own drawing leaves,
// against the ink of the same text drawn on one line wide enough for it. A
// word cut at either edge, or a line that falls outside the label, leaves
// less. And where its lines are: the bands of ink a blank line separates.
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <utility>
#include <vector>

namespace brevanto::test {

// The ink in `image`: its alpha summed over every pixel.
inline double inkOf(const QImage& image) {
    double ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y));
    }
    return ink;
}

// The runs of rows of `image` that hold ink, each as its first and last row:
// one run for each line or group of lines with no blank line between them.
inline std::vector<std::pair<int, int>> inkedRowRuns(const QImage& image) {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < image.height(); ++y) {
        bool inked = false;
        for (int x = 0; x < image.width() && !inked; ++x) inked = qAlpha(image.pixel(x, y)) > 0;
        if (!inked) continue;
        if (!runs.empty() && runs.back().second == y - 1) {
            runs.back().second = y;
        } else {
            runs.emplace_back(y, y);
        }
    }
    return runs;
}

// What `widget` alone draws, on a transparent ground.
inline QImage drawnAlone(QWidget& widget) {
    QImage drawn(widget.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    widget.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    return drawn;
}

// The label's ink as a share of its text's ink on one unbroken line: 1 when
// every glyph is drawn.
inline double drawnShareOfText(QLabel& label) {
    const QImage drawn = drawnAlone(label);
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
