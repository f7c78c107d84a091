/*
 * Draws the shared field look and applies it to a QLineEdit. paintFace fills a rounded rectangle
 * inset by the ring margin. installFocusRing draws the ring in that margin, and applyTextColours
 * makes the control's own ground transparent so the face shows under its text. followAppearance
 * reapplies the colours when the desktop appearance changes, and every paint reapplies them too,
 * so a forced appearance on an ancestor takes effect. ThemedTextField wires these into its
 * constructor and paints the face before QLineEdit draws the text.
 */
#include "BrevantoApp/Views/Components/ThemedTextField.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace ThemedField {

namespace {

// The face's edge: a hairline a little firmer than the cards', so an empty
// field still reads as a place to type on any glass.
const Theme::AdaptiveColor& edgeColour() {
    // Built once on first call and shared by every field; each paint resolves it for light or
    // dark.
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(0, 0, 0, 31), QColor(255, 255, 255, 31));
    return c;
}

// Used for the fill, the edge and the disabled text alike, so a disabled field fades as one.
constexpr double kDisabledOpacity = 0.45;

}  // namespace

// With ringMargin 2, a 200 by 30 widget gives the face (2, 2, 196, 26).
QRectF faceRect(const QWidget* widget) {
    return QRectF(widget->rect()).adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
}

void paintFace(QPainter& painter, const QWidget* widget) {
    // Saving and restoring leaves the painter as the caller had it, so a control can draw its own
    // content over the face afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::isDark(widget);
    const double opacity = widget->isEnabled() ? 1.0 : kDisabledOpacity;
    const QRectF face = faceRect(widget);
    const auto shape = Theme::SurfaceShape::roundedRect(cornerRadius);
    painter.fillPath(shape.path(face), Theme::withOpacity(SystemColor::quaternaryFill().resolve(dark), opacity));
    // The edge is stroked half a pixel inside the face, so the 1-pixel line falls wholly within
    // it.
    painter.strokePath(shape.insetPath(face, 0.5), QPen(Theme::withOpacity(edgeColour().resolve(dark), opacity), 1));
    painter.restore();
}

void installFocusRing(QWidget* widget) {
    FocusRing::install(
        widget,
        [widget] {
            // The lambda computes the outline whenever it is asked, so the ring follows the
            // widget's current size; a negative inset of ringMargin/2 pushes it 1 pixel out into
            // the margin.
            return FocusRing::Outline{
                Theme::SurfaceShape::roundedRect(cornerRadius).insetPath(faceRect(widget), -ringMargin / 2.0)};
        },
        FocusRing::Kind::textEntry);
}

void applyTextColours(QWidget* field) {
    const bool dark = Theme::isDark(field);
    QPalette palette = field->palette();
    const QColor text = Theme::primary().resolve(dark);
    const QColor placeholder = SystemColor::secondary().resolve(dark);
    QColor selection = Theme::accent();
    selection.setAlphaF(0.35f);
    bool changed = false;
    // A colour counts as a change only when it differs, so a paint that finds the palette already
    // right sets nothing.
    const auto set = [&](QPalette::ColorGroup group, QPalette::ColorRole role, const QColor& colour) {
        if (palette.color(group, role) == colour) return;
        palette.setColor(group, role, colour);
        changed = true;
    };
    // All three groups get the same colours, except that disabled text is faded by
    // kDisabledOpacity.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        set(group, QPalette::Base, Qt::transparent);
        set(group, QPalette::Window, Qt::transparent);
        set(group, QPalette::Text, group == QPalette::Disabled ? Theme::withOpacity(text, kDisabledOpacity) : text);
        set(group, QPalette::PlaceholderText, placeholder);
        set(group, QPalette::Highlight, selection);
        set(group, QPalette::HighlightedText, text);
    }
    if (changed) field->setPalette(palette);
}

void followAppearance(QWidget* field) {
    applyTextColours(field);
    // The field is the connection's context, so the connection ends when the field is destroyed.
    QObject::connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, field, [field] {
        applyTextColours(field);
        field->update();
    });
}

int height(const QFont& font) {
    // A 16-pixel font height gives max(26, 24) + 4 = 30.
    return std::max(faceHeight, QFontMetrics(font).height() + 8) + 2 * ringMargin;
}

}  // namespace ThemedField

ThemedTextField::ThemedTextField(QWidget* parent) : ThemedTextField(Theme::rowLabel(), parent) {}

ThemedTextField::ThemedTextField(const QFont& font, QWidget* parent) : QLineEdit(parent) {
    setFont(font);
    // No frame, system background or macOS focus rectangle: the face and the ring take their
    // place.
    setFrame(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The line edit keeps 2 of its own.
    setTextMargins(ThemedField::textInset - 2, 0, ThemedField::textInset - 2, 0);
    ThemedField::followAppearance(this);
    ThemedField::installFocusRing(this);
}

QSize ThemedTextField::sizeHint() const {
    const QFontMetrics metrics(font());
    // Seventeen widths of 'x' plus both insets: with a 7-pixel 'x', 119 + 20 = 139.
    return {metrics.horizontalAdvance(u'x') * 17 + 2 * ThemedField::textInset, ThemedField::height(font())};
}

QSize ThemedTextField::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("Mmm")) + 2 * ThemedField::textInset,
            ThemedField::height(font())};
}

void ThemedTextField::paintEvent(QPaintEvent* event) {
    // A forced appearance on an ancestor may differ from the desktop's.
    ThemedField::applyTextColours(this);
    {
        // The painter lives only in this block, so it has ended before QLineEdit::paintEvent opens
        // its own painter on the same widget.
        QPainter painter(this);
        ThemedField::paintFace(painter, this);
    }
    QLineEdit::paintEvent(event);
}

}  // namespace brevanto
