/*
 * Builds a segmented picker from radio-button segments in a row, over a painted track with a
 * raised face that slides under the current segment. Clicking a segment sets the current index and
 * emits activated. setCurrentIndex checks that segment and either animates the face toward the
 * index or places it there at once. The face position is a fractional segment index, read from the
 * animation clock in paintEvent, and a ticker repaints while it moves and the picker is visible.
 */
#include "BrevantoApp/Views/Components/CCSegmentedPicker.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/FocusReason.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The faint track: gray at 8 % in the light appearance, 18 % in the dark.
const Theme::AdaptiveColor& trackColor() {
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(120, 120, 128, 20), QColor(120, 120, 128, 46));
    return c;
}

// The raised face: white in the light appearance, a light gray in the dark.
const Theme::AdaptiveColor& faceColor() {
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(255, 255, 255), QColor(99, 99, 102));
    return c;
}

// One segment: its text, drawn over the picker's track and face, and a focus
// ring for focus that came from the keyboard. A radio button to assistive
// technologies; the arrow keys move between segments as in a radio group.
class Segment final : public QRadioButton {
public:
    Segment(const QString& text, const QFont& font, QWidget* parent) : QRadioButton(text, parent) {
        setFont(font);
        // Tab focus only, so a click leaves focus where it was; auto-exclusivity keeps one segment
        // checked among the picker's children.
        setFocusPolicy(Qt::TabFocus);
        setAutoExclusive(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    // The text's width plus padding on both sides, at the picker's height; the picker gives every
    // segment the widest of these.
    QSize sizeHint() const override {
        return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * CCSegmentedPicker::segmentPadding,
                CCSegmentedPicker::height};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The whole rectangle counts as a hit, not just the label.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only the text is drawn, with no radio indicator; the picker's face shows which segment
        // is checked.
        painter.setPen((isChecked() ? Theme::primary() : SystemColor::secondary()).resolve(this));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus() && keyboardFocus_) {
            QPen ring(Theme::accent(), 1.5);
            painter.setPen(ring);
            painter.setBrush(Qt::NoBrush);
            // Inset by 1 with a radius 1 smaller, so the ring sits just inside the segment's edge.
            painter.drawPath(Theme::SurfaceShape::roundedRect(CCSegmentedPicker::cornerRadius - 1)
                                 .path(QRectF(rect()).adjusted(1, 1, -1, -1)));
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        keyboardFocus_ = isKeyboardFocus(event->reason());
        QRadioButton::focusInEvent(event);
    }

private:
    bool keyboardFocus_ = false;
};

}  // namespace

CCSegmentedPicker::CCSegmentedPicker(const QString& label, const QStringList& segments, const QFont& font,
                                     QWidget* parent)
    : QWidget(parent),
      face_(Theme::Animation::spring(Theme::snappy), 0.0),
      ticker_(
          framesPerSecond, [this] { return face_.isAnimating(Theme::animationNow()) && isVisible(); },
          [this] { update(); }, this) {
    setAccessibleName(label);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(0);
    for (int i = 0; i < segments.size(); ++i) {
        auto* segment = new Segment(segments[i], font, this);
        row->addWidget(segment, 1);
        segments_.push_back(segment);
        // A click animates the face and then tells listeners the user chose i; setCurrentIndex on
        // its own emits nothing.
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            setCurrentIndex(i);
            emit activated(i);
        });
    }
    if (!segments_.empty()) segments_.front()->setChecked(true);
    // The width is fixed to the widest segment times the count, settled once the segments exist.
    setFixedSize(sizeHint());
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void CCSegmentedPicker::setCurrentIndex(int index, bool animated) {
    // Out-of-range indices, including every index on an empty picker, are ignored.
    if (index < 0 || index >= count()) return;
    // The segment is checked before the equality test, so it ends up checked even when the index
    // does not change.
    segments_[std::size_t(index)]->setChecked(true);
    if (index == current_) return;
    current_ = index;
    if (animated) {
        face_.setTarget(index, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    } else {
        // Without animation the face is rebuilt at rest on the index, dropping any motion in
        // flight.
        face_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), index);
    }
    update();
}

double CCSegmentedPicker::facePosition() const { return face_.value(Theme::animationNow()); }

QSize CCSegmentedPicker::sizeHint() const {
    int width = 0;
    for (const QRadioButton* segment : segments_) width = std::max(width, segment->sizeHint().width());
    // For example, segments 40, 52 and 46 wide give 3·52 plus twice the inset.
    return {width * count() + 2 * inset, height};
}

void CCSegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    painter.fillPath(Theme::SurfaceShape::roundedRect(cornerRadius).path(track), trackColor().resolve(this));
    if (segments_.empty()) return;
    // Position p puts the face at inset + p·segmentWidth; mid-animation a position of 1.5 sits
    // halfway between the second and third segments.
    const double segmentWidth = (track.width() - 2 * inset) / count();
    const QRectF face(inset + facePosition() * segmentWidth, inset, segmentWidth, track.height() - 2 * inset);
    const Theme::SurfaceShape faceShape = Theme::SurfaceShape::roundedRect(cornerRadius - inset);
    // A hint of lift under the face, then the face with a hairline edge.
    painter.fillPath(faceShape.path(face.translated(0, 0.5)), QColor(0, 0, 0, Theme::isDark(this) ? 60 : 24));
    painter.fillPath(faceShape.path(face), faceColor().resolve(this));
    painter.setPen(QPen(Theme::hairline().resolve(this), 0.5));
    painter.drawPath(faceShape.insetPath(face, 0.25));
}

}  // namespace brevanto
