#pragma once
// The text field of every view, drawn in the theme's look rather than the
// desktop style's: a rounded face in the faint quaternary fill with a
// hairline edge, the text in the theme's font (the row label's by default)
// and primary colour, the placeholder dimmed, the selection in the accent
// colour, and the focus ring around the face while it has the focus: a
// field shows where the typing goes whether a click or the keyboard focused it.
// Everything else is QLineEdit's own (editing, keys, signals, accessibility).
//
// ThemedField holds the look for any field-like control (the time field
// draws the same face): a search field, for one, takes ThemedTextField as it
// is, or paints ThemedField::paintFace() under its own content.
#include <QLineEdit>
#include <QRectF>

class QPainter;

namespace brevanto {

namespace ThemedField {

inline constexpr double cornerRadius = 7;
// Room around the face for the focus ring.
inline constexpr int ringMargin = 2;
// The face's height at least, and the text's inset from its sides.
inline constexpr int faceHeight = 26;
inline constexpr int horizontalPadding = 8;
// The text's inset from the widget's sides: the ring's margin and the padding.
inline constexpr int textInset = ringMargin + horizontalPadding;

// The face of a field filling `widget` (less the ring's margin): fill and
// hairline edge, faded while disabled.
void paintFace(QPainter& painter, const QWidget* widget);
// The focus ring of the field `widget`, in the margin around its face,
// shown whenever it has the focus: it shows where the typing goes.
void installFocusRing(QWidget* widget);
// The face's rectangle in `widget`.
QRectF faceRect(const QWidget* widget);
// The colours of the text inside a field (and its children) for the
// appearance `widget` draws in: no ground of its own (the face shows
// through), primary text, dimmed placeholder, accent selection. Set only
// when they differ, so it may run on every paint.
void applyTextColours(QWidget* field);
// Sets the text colours now and again, with a repaint, whenever the desktop's
// appearance changes.
void followAppearance(QWidget* field);
// A field's preferred height for `font`.
int height(const QFont& font);

}  // namespace ThemedField

class ThemedTextField : public QLineEdit {
    Q_OBJECT
public:
    // In the row-label font.
    explicit ThemedTextField(QWidget* parent = nullptr);
    ThemedTextField(const QFont& font, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brevanto
