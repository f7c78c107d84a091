/*
 * Draws a row of equal-width segments on a rounded track, with a raised face under the chosen one.
 * Each Segment is a button made with the picker as its parent; its click sets the index and then
 * emits activated(). setCurrentIndex() moves the checked mark and either animates the face towards
 * the new index or places it there. paintEvent() reads the face's current position, in segments,
 * to place the face, while the ticker repaints for as long as the face animates. Each Segment
 * paints only its text and asks the picker for its unchosen ink.
 */
#include "BrevantoApp/Views/Components/SegmentedPicker.h"

#include <QHBoxLayout>
#include <QPainter>

#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The raised face: white in the light appearance, a light gray in the dark.
const Theme::AdaptiveColor& faceColor() {
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(255, 255, 255), QColor(99, 99, 102));
    return c;
}

// A segment is a button that paints only its centred text; the picker draws the track and the face
// behind it.
class Segment final : public AccessibleButton {
public:
    Segment(const QString& text, const QFont& font, QWidget* parent) : AccessibleButton(parent) {
        setFocusRingShape(Theme::SurfaceShape::roundedRect(SegmentedPicker::cornerRadius - 1));
        setText(text);
        setAccessibleName(text);
        setAccessibleRole(QAccessible::RadioButton);
        setAccessibleChecked(false);
        setFont(font);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override {
        // Its text plus 24 points of padding; the picker's size hint takes the widest one for
        // every segment.
        return {QFontMetrics(font()).horizontalAdvance(accessibleName()) + 24, SegmentedPicker::height};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const bool chosen = accessibleChecked().value_or(false);
        if (!isEnabled()) painter.setOpacity(0.45);
        // The cast relies on every Segment being made with a SegmentedPicker as its parent.
        const auto* picker = static_cast<const SegmentedPicker*>(parentWidget());
        painter.setPen((chosen ? Theme::primary() : picker->unchosenInk()).resolve(this));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, accessibleName());
    }
};

}  // namespace

SegmentedPicker::SegmentedPicker(const QString& label, const QStringList& segments, QWidget* parent)
    : SegmentedPicker(label, segments, Theme::controlDetailEmphasis(), parent) {}

SegmentedPicker::SegmentedPicker(const QString& label, const QStringList& segments, const QFont& font,
                                 QWidget* parent)
    : QWidget(parent),
      unchosenInk_(SystemColor::secondary()),
      face_(Theme::Animation::spring(Theme::snappy), 0.0),
      ticker_(
          framesPerSecond, [this] { return face_.isAnimating(Theme::animationNow()); }, [this] { update(); }, this) {
    setAccessibleName(label);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(0);
    for (int i = 0; i < segments.size(); ++i) {
        auto* segment = new Segment(segments[i], font, this);
        row->addWidget(segment, 1);
        segments_.push_back(segment);
        // The index is set before the signal, so a handler already sees the new choice; a click on
        // the chosen segment still emits.
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            setCurrentIndex(i);
            emit activated(i);
        });
    }
    // Matches the starting index 0; with no segments nothing is checked and paintEvent() draws the
    // track alone.
    if (!segments_.empty()) segments_.front()->setAccessibleChecked(true);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void SegmentedPicker::setCurrentIndex(int index, bool animated) {
    // Ignores indexes outside -1 to count() - 1 and the index already chosen.
    if (index < -1 || index >= count() || index == current_) return;
    if (current_ >= 0) segments_[std::size_t(current_)]->setAccessibleChecked(false);
    const bool fromNone = current_ < 0;
    current_ = index;
    if (current_ < 0) {
        update();
        return;
    }
    segments_[std::size_t(current_)]->setAccessibleChecked(true);
    // A choice after none places the face at once: from -1 to 2, the face appears at 2 without
    // sliding.
    if (animated && !fromNone) {
        face_.setTarget(index, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    } else {
        face_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), index);
    }
    update();
}

void SegmentedPicker::setUnchosenInk(const Theme::AdaptiveColor& ink) {
    unchosenInk_ = ink;
    for (AccessibleButton* segment : segments_) segment->update();
}

double SegmentedPicker::facePosition() const { return face_.value(Theme::animationNow()); }

QSize SegmentedPicker::sizeHint() const {
    int width = 0;
    for (const AccessibleButton* segment : segments_) width = std::max(width, segment->sizeHint().width());
    // Every segment takes the widest one's width: widths 60, 80 and 70 give 80 * 3 + 2 * 2 = 244.
    return {width * count() + 2 * inset, height};
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    if (!isEnabled()) painter.setOpacity(0.45);
    painter.fillPath(Theme::SurfaceShape::roundedRect(cornerRadius).path(track), SystemColor::quaternaryFill().resolve(this));
    if (segments_.empty() || current_ < 0) return;
    // Example: a 244-wide track gives (244 - 4) / 3 = 80 per segment, and a face position of 1.5
    // puts the face's left edge at 2 + 120 = 122.
    const double segmentWidth = (track.width() - 2 * inset) / count();
    const QRectF face(inset + facePosition() * segmentWidth, inset, segmentWidth, track.height() - 2 * inset);
    // The face's corners are the track's radius less the inset, so they follow the track's inner
    // curve.
    const Theme::SurfaceShape faceShape = Theme::SurfaceShape::roundedRect(cornerRadius - inset);
    // A hint of lift under the face, then the face with a hairline edge.
    painter.fillPath(faceShape.path(face.translated(0, 0.5)), QColor(0, 0, 0, Theme::isDark(this) ? 60 : 24));
    painter.fillPath(faceShape.path(face), faceColor().resolve(this));
    painter.setPen(QPen(Theme::hairline().resolve(this), 0.5));
    // Inset by half the 0.5 pen width, so the hairline stays inside the face.
    painter.drawPath(faceShape.insetPath(face, 0.25));
}

}  // namespace brevanto
