#pragma once
// Drawing a view alone, for tests that read the colours it lays down.
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace brevanto::test {

// `widget` and its children drawn alone on a clear ground, so every pixel that
// is not clear is the widget's own.
inline QImage onClear(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace brevanto::test
