/*
 * Draws a short numeric figure in a fixed width, aligned right, and rolls it to each new value
 * through the readout it holds. A frame ticker repaints at framesPerSecond for as long as
 * isAnimating() says the readout is still moving. setValue passes the value, its text, the
 * animation clock and the Reduce Motion setting to the readout, and paintEvent draws it at the
 * current clock. Hidden readouts are cut off from assistive technologies. Spoken ones get an
 * interface from a factory that is installed once, the first time a spoken label is built.
 */
#include "BrevantoApp/Views/Components/NumericReadoutLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// Built once on first use and shared by the constructor and widthFor, so a measured width always
// matches the font that is painted.
const QFont& readoutFont() {
    static const QFont font = Theme::monospacedDigits(Theme::captionRole());
    return font;
}

// A spoken readout: a static text named by the figure it shows, worked out
// when asked (the figure changes by itself, so no change is announced).
class SpokenReadoutAccessible final : public QAccessibleWidget {
public:
    explicit SpokenReadoutAccessible(NumericReadoutLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        // An accessible name set on the widget takes precedence; otherwise the name is read from
        // the current text each time it is asked for.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const NumericReadoutLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

// Qt consults the factory for each object it builds an interface for. It gets nullptr for anything
// whose class name is not exactly NumericReadoutLabel and for hidden labels, so Qt's own lookup
// applies to them.
QAccessibleInterface* spokenReadoutAccessible(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType() ||
        className != QLatin1String(NumericReadoutLabel::staticMetaObject.className())) {
        return nullptr;
    }
    auto* label = static_cast<NumericReadoutLabel*>(object);
    return label->speech() == NumericReadoutLabel::Speech::spoken ? new SpokenReadoutAccessible(label) : nullptr;
}

}  // namespace

NumericReadoutLabel::NumericReadoutLabel(int width, Theme::AdaptiveColor color, QWidget* parent, Speech speech)
    : QWidget(parent),
      width_(width),
      speech_(speech),
      color_(std::move(color)),
      ticker_(
          framesPerSecond, [this] { return isAnimating(); }, [this] { update(); }, this) {
    setFont(readoutFont());
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (speech_ == Speech::hidden) {
        hideFromAccessibility(this);
    } else {
        // A function-local static runs its initialiser once, so the factory is installed once
        // however many spoken labels are made.
        static const bool installed = [] {
            QAccessible::installFactory(&spokenReadoutAccessible);
            return true;
        }();
        (void)installed;
    }
    // qOverload<> picks the argument-free QWidget::update, so each appearance change repaints and
    // the colour resolves again.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void NumericReadoutLabel::setValue(double value, const QString& text) {
    // The same text and value return early, which leaves a running roll untouched.
    if (text == readout_.text() && value == readout_.value()) return;
    // Off screen the text simply changes: no frames run for a hidden readout.
    readout_.setValue(value, text, Theme::animationNow(), Theme::reduceMotion());
    // update() still runs for a hidden label, so its next paint shows the new text.
    if (isVisible()) ticker_.start();
    update();
}

int NumericReadoutLabel::widthFor(const QString& text) {
    // Rounds up so that a fractional advance is never clipped: 37.2 becomes 38.
    return int(std::ceil(Theme::textAdvance(text, readoutFont())));
}

void NumericReadoutLabel::setColor(Theme::AdaptiveColor color) {
    if (color == color_) return;
    color_ = std::move(color);
    update();
}

QSize NumericReadoutLabel::sizeHint() const { return {width_, QFontMetrics(font()).height()}; }

void NumericReadoutLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A disabled readout is drawn at 45% opacity.
    if (!isEnabled()) painter.setOpacity(0.45);
    painter.setFont(font());
    painter.setPen(color_.resolve(this));
    // Drawn at the clock's current time, so each tick paints the roll part way through.
    readout_.paint(painter, QRectF(rect()), Qt::AlignRight | Qt::AlignVCenter, Theme::animationNow());
}

}  // namespace brevanto
