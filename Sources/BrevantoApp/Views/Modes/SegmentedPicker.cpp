/*
 * A row of equal-width text segments over a rounded track, with one raised face that slides under
 * the chosen segment. Each segment is a radio-role button whose checked state both marks the
 * choice and sets its paint colour. Clicking a segment sets the current index and emits
 * `activated`. The face's position is an animated value counted in segments (0 is the first). The
 * ticker repaints while that value is still moving.
 */
#include "BrevantoApp/Views/Modes/SegmentedPicker.h"

#include <QHBoxLayout>
#include <QPainter>

#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Modes/AccessibleButton.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The raised face: white in the light appearance, a light gray in the dark.
const Theme::AdaptiveColor& faceColor() {
    // Built once, on first use, and shared by every picker.
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(255, 255, 255), QColor(99, 99, 102));
    return c;
}

class Segment final : public AccessibleButton {
public:
    Segment(const QString& text, QWidget* parent) : AccessibleButton(parent) {
        setText(text);
        setAccessibleName(text);
        setAccessibleRole(QAccessible::RadioButton);
        setAccessibleChecked(false);
        setFont(Theme::controlDetailEmphasis());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    QSize sizeHint() const override {
        return {QFontMetrics(font()).horizontalAdvance(accessibleName()) + 24, SegmentedPicker::height};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // A segment whose checked state is unset paints as not chosen.
        const bool chosen = accessibleChecked().value_or(false);
        painter.setPen((chosen ? Theme::primary() : SystemColor::secondary()).resolve(this));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, accessibleName());
        paintFocusRing(painter, Theme::SurfaceShape::roundedRect(SegmentedPicker::cornerRadius - 1));
    }
};

}  // namespace

SegmentedPicker::SegmentedPicker(const QString& label, const QStringList& segments, QWidget* parent)
    : QWidget(parent),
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
        auto* segment = new Segment(segments[i], this);
        row->addWidget(segment, 1);
        segments_.push_back(segment);
        // `i` is captured by value so each segment reports its own index.
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            setCurrentIndex(i);
            // `activated` fires on every click, even on the segment already chosen, where
            // `setCurrentIndex` does nothing; calls from code never emit it.
            emit activated(i);
        });
    }
    // With no segments nothing is checked, and `paintEvent` draws only the track.
    if (!segments_.empty()) segments_.front()->setAccessibleChecked(true);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void SegmentedPicker::setCurrentIndex(int index, bool animated) {
    // Indexes out of range, or equal to the current one, are ignored; with zero segments `count()`
    // is 0, so every index is rejected.
    if (index < 0 || index >= count() || index == current_) return;
    segments_[std::size_t(current_)]->setAccessibleChecked(false);
    current_ = index;
    segments_[std::size_t(current_)]->setAccessibleChecked(true);
    if (animated) {
        face_.setTarget(index, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    } else {
        // Without animation, the value is replaced by one resting at the index, so the face jumps
        // there and any motion in progress is dropped.
        face_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), index);
    }
    update();
}

double SegmentedPicker::facePosition() const { return face_.value(Theme::animationNow()); }

QSize SegmentedPicker::sizeHint() const {
    int width = 0;
    // Each segment is given the widest segment's width: hints of 60 and 84 with 3 segments give
    // 3×84 plus both insets.
    for (const AccessibleButton* segment : segments_) width = std::max(width, segment->sizeHint().width());
    return {width * count() + 2 * inset, height};
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    painter.fillPath(Theme::SurfaceShape::roundedRect(cornerRadius).path(track), ModeColors::quaternaryFill().resolve(this));
    if (segments_.empty()) return;
    const double segmentWidth = (track.width() - 2 * inset) / count();
    // The face's left edge is inset plus position times segment width, so a position of 1.5
    // mid-slide sits halfway between the second and third segments.
    const QRectF face(inset + facePosition() * segmentWidth, inset, segmentWidth, track.height() - 2 * inset);
    // The radius is reduced by the inset so the face's corners run parallel to the track's.
    const Theme::SurfaceShape faceShape = Theme::SurfaceShape::roundedRect(cornerRadius - inset);
    // A hint of lift under the face, then the face with a hairline edge.
    painter.fillPath(faceShape.path(face.translated(0, 0.5)), QColor(0, 0, 0, Theme::isDark(this) ? 60 : 24));
    painter.fillPath(faceShape.path(face), faceColor().resolve(this));
    painter.setPen(QPen(Theme::hairline().resolve(this), 0.5));
    // The 0.5 pen is stroked a quarter point inside the face so the whole hairline stays within
    // it.
    painter.drawPath(faceShape.insetPath(face, 0.25));
}

}  // namespace brevanto
