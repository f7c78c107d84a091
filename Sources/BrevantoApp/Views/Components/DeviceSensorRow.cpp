/*
 * Builds the sensor row and its disclosure chevron. The static present() turns a reading, the
 * expand, tap and hover state, the unit and precision settings and the history into a Presentation
 * value. reload() reads those inputs from the engine, and apply() pushes the result into the
 * labels, the chevron, the graph and the reveal box. Engine changes are scheduled on refresh_,
 * while hover, reading and expansion changes run it at once. A graph is built on each expansion
 * and removed only once the reveal box reports it concealed, so a collapsing row still shows it.
 */
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/MiniGraph.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Components/RevealBox.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// Insets of the row's column layout, used as its content margins on the sides and at top and
// bottom.
constexpr int kSidePadding = 6;
constexpr int kVerticalPadding = 8;
// The least space between the name and the value; the spacer adds valueSpacing to it because the
// layout puts spacing on only one side of a spacer.
constexpr int kMinimumGap = 12;
// Passed as the minimum scale of the min and max labels.
constexpr double kRangeMinimumScale = 0.55;
// Shown as the value whenever the reading is missing or not a finite number.
const QString kNoValue = QStringLiteral("\u2014");

// Qt's fromStdString reads the bytes as UTF-8.
QString text(const std::string& s) { return QString::fromStdString(s); }

// The row for assistive technologies: one element; a tappable row is a
// button whose press taps it.
class RowAccessible final : public QAccessibleWidget {
public:
    // The role given here is replaced by role() below, which is asked again on each query.
    explicit RowAccessible(DeviceSensorRow* row) : QAccessibleWidget(row, QAccessible::StaticText) {}

    // Decided at query time from the tap action, so a row built without one is always static text.
    QAccessible::Role role() const override {
        return row()->isTappable() ? QAccessible::Button : QAccessible::StaticText;
    }
    // No children: the chip, labels and chevron are not separate elements, and the row is read as
    // one.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Name and description come from the current presentation, so they always match the last
    // present() result without being pushed.
    QString text(QAccessible::Text t) const override {
        const DeviceSensorRow::Presentation& p = row()->presentation();
        if (t == QAccessible::Name) return p.accessibilityLabel;
        if (t == QAccessible::Description) return p.accessibilityHint;
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return row()->isTappable() ? QStringList{pressAction()} : QStringList{};
    }
    // A press is sent to the row as a Space key press, which keyPressEvent turns into tap(), so it
    // takes the same path as the keyboard.
    void doAction(const QString& name) override {
        if (name == pressAction() && row()->isTappable()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QCoreApplication::sendEvent(row(), &press);
        }
    }

private:
    // widget() is the row given to the constructor, so the downcast holds.
    DeviceSensorRow* row() const { return static_cast<DeviceSensorRow*>(widget()); }
};

}  // namespace

// ---- the chevron -----------------------------------------------------------------------

DisclosureChevron::DisclosureChevron(QWidget* parent)
    : QWidget(parent),
      angle_(Theme::Animation::spring(Theme::snappy)),
      opacity_(Theme::Animation::spring(Theme::snappy), DeviceSensorRow::chevronRestOpacity),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    // Clicks pass through the chevron to the row beneath, which handles taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // ink() resolves its colours at paint time, so a repaint is enough to follow a change of
    // appearance.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

// Animated, both values head from where they are now to the new targets; otherwise they are
// rebuilt at rest on the targets, so nothing moves.
void DisclosureChevron::setState(double degrees, double opacity, bool animated) {
    const Instant now = Theme::animationNow();
    if (animated) {
        angle_.setTarget(degrees, now, Theme::reduceMotion());
        opacity_.setTarget(opacity, now, Theme::reduceMotion());
    } else {
        angle_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), degrees);
        opacity_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), opacity);
    }
    update();
    // Frames start only when something moves; the ticker's condition stops them once both values
    // settle or the chevron is hidden.
    if (isAnimating()) ticker_.start();
}

double DisclosureChevron::angle() const { return angle_.value(Theme::animationNow()); }
double DisclosureChevron::opacity() const { return opacity_.value(Theme::animationNow()); }

QColor DisclosureChevron::ink() const {
    constexpr double rest = DeviceSensorRow::chevronRestOpacity;
    constexpr double active = DeviceSensorRow::chevronActiveOpacity;
    // Maps the opacity onto 0 to 1 between rest and active. For example 0.35 gives 0, 0.8 gives 1,
    // and 0.575 gives 0.5; the clamp holds spring overshoot to the ends.
    const double t = std::clamp((opacity() - rest) / (active - rest), 0.0, 1.0);
    const QColor faint = SystemColor::tertiaryGlyph().resolve(this);
    // The strong end is the primary colour at the active opacity, so ink() already carries the
    // fade and paintEvent applies no separate opacity.
    const QColor strong = Theme::withOpacity(Theme::primary().resolve(this), active);
    return Theme::mix(faint, strong, t);
}

bool DisclosureChevron::isAnimating() const {
    const Instant now = Theme::animationNow();
    return angle_.isAnimating(now) || opacity_.isAnimating(now);
}

QSize DisclosureChevron::sizeHint() const {
    // The glyph at its 8-point size sits in a square a little larger, so the
    // quarter turn stays inside.
    const int side = Theme::glyphXS().pixelSize() + 6;
    return {side, side};
}

void DisclosureChevron::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph box is 2 points smaller than the square from sizeHint, centred in whatever size
    // the widget has.
    const double glyph = Theme::glyphXS().pixelSize() + 4;
    const QRectF box(width() / 2.0 - glyph / 2, height() / 2.0 - glyph / 2, glyph, glyph);
    // The angle is stored in degrees and drawn in radians; 90 turns the right-pointing chevron
    // down.
    Symbols::drawSymbol(painter, "chevron.right", box, ink(), angle() * std::numbers::pi / 180, QFont::DemiBold);
}

// ---- the pure step ---------------------------------------------------------------------

DeviceSensorRow::Presentation DeviceSensorRow::present(const DeviceSensorReading& reading, bool isExpanded,
                                                       bool tappable, bool hovering, bool fahrenheit, bool precise,
                                                       std::span<const double> history) {
    Presentation p;
    p.name = text(reading.name);
    // A NaN or infinite value counts as no reading, just like a missing one.
    const bool live = reading.value.has_value() && std::isfinite(*reading.value);
    if (live) {
        const double v = *reading.value;
        p.valueText = text(TemperatureFormat::value(v, fahrenheit, precise));
        // Compared in Celsius before any unit conversion: 71.9 is primary and 72.0 is heat,
        // whichever unit is shown.
        p.valueRole = v >= heatThreshold ? ValueRole::heat : ValueRole::primary;
        p.valueColor = p.valueRole == ValueRole::heat ? Theme::thermalTextColor(v) : Theme::primary();
    } else {
        p.valueText = kNoValue;
        p.valueRole = ValueRole::none;
        p.valueColor = SystemColor::tertiary();
    }
    p.showsChevron = tappable;
    p.chevronDegrees = isExpanded ? 90 : 0;
    // Active while expanded, or while a tappable row is hovered. For example, a tappable row that
    // is collapsed and not hovered gets 0.35.
    p.chevronOpacity = (tappable && hovering) || isExpanded ? chevronActiveOpacity : chevronRestOpacity;

    p.showsGraph = isExpanded;
    if (isExpanded) {
        std::optional<double> lo;
        std::optional<double> hi;
        std::optional<double> last;
        // Non-finite samples are skipped. For example {50, NaN, 60, 55} gives lo 50, hi 60 and
        // last 55.
        for (const double v : history) {
            if (!std::isfinite(v)) continue;
            lo = lo ? std::min(*lo, v) : v;
            hi = hi ? std::max(*hi, v) : v;
            last = v;
        }
        // The tint follows the live value, then the last finite sample, then 0 when there is
        // neither.
        p.graphTint = Theme::thermalColor(live ? *reading.value : last.value_or(0.0));
        // The range shows only if at least one sample was finite; hi is always set whenever lo is.
        p.showsRange = lo.has_value();
        if (lo) {
            p.minText = QStringLiteral("min ") + text(TemperatureFormat::display(*lo, fahrenheit, precise));
            p.maxText = QStringLiteral("max ") + text(TemperatureFormat::display(*hi, fahrenheit, precise));
        }
    }

    p.isButton = tappable;
    // Unlike valueText, the spoken label uses display(), which carries the degree sign and unit.
    p.accessibilityLabel = p.name + QStringLiteral(", ") +
                           (live ? text(TemperatureFormat::display(*reading.value, fahrenheit, precise))
                                 : QStringLiteral("no reading"));
    // A plain row keeps an empty hint.
    if (tappable) {
        p.accessibilityHint = isExpanded ? QStringLiteral("Double tap to collapse history")
                                         : QStringLiteral("Double tap to expand history");
    }
    return p;
}

// ---- the widget ------------------------------------------------------------------------

DeviceSensorRow::DeviceSensorRow(BrevantoEngine& engine, DeviceSensorReading reading, bool isExpanded,
                                 TapAction onTap, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      reading_(std::move(reading)),
      expanded_(isExpanded),
      onTap_(std::move(onTap)),
      refresh_(this, [this] { reload(); }) {
    installAccessibleInterface<DeviceSensorRow, RowAccessible>();
    setAttribute(Qt::WA_NoSystemBackground);
    // A fixed vertical policy makes the height follow sizeHint, which grows and shrinks as the
    // graph box reveals.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSidePadding, kVerticalPadding, kSidePadding, kVerticalPadding);
    column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setSpacing(valueSpacing);
    chip_ = new SensorIconChip(reading_.symbol, sensorTint(reading_.id), this);
    name_ = new ShrinkingLabel(text(reading_.name), Theme::rowLabel(), Theme::primary(), 1.0,
                               Qt::AlignLeft | Qt::AlignVCenter, this);
    value_ = new ThemedLabel(QString(), Theme::rowValue(), Theme::primary(), this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The row reads the value; the label itself says nothing as it changes.
    hideFromAccessibility(value_);
    row->addWidget(chip_, 0, Qt::AlignVCenter);
    row->addWidget(name_, 0, Qt::AlignVCenter);
    // The flexible space of at least 12 points, with the row's spacing on
    // either side of it (a layout adds spacing only once around a spacer).
    row->addSpacerItem(new QSpacerItem(kMinimumGap + valueSpacing, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(value_, 0, Qt::AlignVCenter);
    // The chevron, hover highlight, focus ring and pointing cursor exist only for a tappable row,
    // so chevron_ stays null otherwise.
    if (onTap_) {
        chevron_ = new DisclosureChevron(this);
        row->addWidget(chevron_, 0, Qt::AlignVCenter);
        CCHoverLighten::install(this, Theme::SurfaceShape::roundedRect(cornerRadius));
        // Tab focus only: keyboard users can reach the row, but a click does not give it focus.
        setFocusPolicy(Qt::TabFocus);
        FocusRing::install(this, [this] {
            return FocusRing::inside(QRectF(rect()), Theme::SurfaceShape::roundedRect(cornerRadius));
        });
        setCursor(Qt::PointingHandCursor);
    }
    column->addLayout(row);

    // The graph's panel holds the gap above it, so a collapsed row leaves none.
    graphPanel_ = new QWidget;
    auto* panel = new QVBoxLayout(graphPanel_);
    panel->setContentsMargins(0, columnSpacing, 0, 0);
    // Spacing between the graph, inserted at index 0 later, and the range row below it.
    panel->setSpacing(graphSpacing);
    rangeRow_ = new QWidget(graphPanel_);
    auto* range = new QHBoxLayout(rangeRow_);
    range->setContentsMargins(0, 0, 0, 0);
    range->setSpacing(0);
    // The lowest and highest values change as the history moves: their digits keep one advance.
    const QFont rangeFont = Theme::monospacedDigits(Theme::captionSmall());
    min_ = new ShrinkingLabel(QString(), rangeFont, SystemColor::tertiary(), kRangeMinimumScale,
                              Qt::AlignLeft | Qt::AlignVCenter, rangeRow_);
    max_ = new ShrinkingLabel(QString(), rangeFont, SystemColor::tertiary(), kRangeMinimumScale,
                              Qt::AlignRight | Qt::AlignVCenter, rangeRow_);
    range->addWidget(min_);
    range->addStretch(1);
    range->addWidget(max_);
    panel->addWidget(rangeRow_);
    graphBox_ = new RevealBox(graphPanel_, Theme::smooth, false, this);
    column->addWidget(graphBox_);
    // Once the collapse has faded out, the graph is dropped, unless the row was expanded again
    // meanwhile.
    connect(graphBox_, &RevealBox::concealed, this, [this] { dropGraph(); });

    // Scheduled rather than run, so several engine changes in one event-loop turn lead to one
    // reload.
    engine_.useFahrenheit.onChange(this, [this] { refresh_.schedule(); });
    engine_.preciseTemperatures.onChange(this, [this] { refresh_.schedule(); });
    engine_.sensorHistory.onChange(this, [this] {
        // History changes are ignored while collapsed, because a collapsed row does not read the
        // history.
        if (expanded_) refresh_.schedule();
    });
    // The graph is built before the first apply so that apply() can fill it.
    if (expanded_) makeGraph();
    history_ = expanded_ ? engine_.history(reading_.id) : std::vector<double>{};
    presentation_ = present(reading_, expanded_, isTappable(), hovering_, engine_.useFahrenheit(),
                            engine_.preciseTemperatures(), history_);
    // The first show is never animated.
    apply(false);
}

void DeviceSensorRow::setReading(DeviceSensorReading reading) {
    // The chip is touched only when its symbol or tint source actually changed.
    if (reading.symbol != reading_.symbol) chip_->setSymbol(reading.symbol);
    if (reading.id != reading_.id) chip_->setTint(sensorTint(reading.id));
    reading_ = std::move(reading);
    refresh();
}

void DeviceSensorRow::setExpanded(bool expanded) {
    // A repeated value does nothing, so a caller may set it freely.
    if (expanded == expanded_) return;
    expanded_ = expanded;
    // Each expansion starts a graph afresh; a collapsing one stays until it has faded.
    if (expanded_) makeGraph();
    refresh();
}

void DeviceSensorRow::makeGraph() {
    // A graph may still exist while a collapse fades; it is replaced at once, and deleteLater
    // defers the deletion to the event loop.
    if (graph_ != nullptr) {
        graph_->hide();
        graph_->deleteLater();
    }
    graph_ = new MiniGraph(graphPanel_);
    graph_->setFixedHeight(graphHeight);
    graph_->setLineWidth(1.5);
    graph_->setShowFill(true);
    graph_->setRange(std::nullopt);
    graph_->setThermal(true);
    // Index 0 places the graph above the range row.
    static_cast<QVBoxLayout*>(graphPanel_->layout())->insertWidget(0, graph_);
}

void DeviceSensorRow::dropGraph() {
    // A row expanded again before the fade ended keeps its new graph.
    if (expanded_ || graph_ == nullptr) return;
    graph_->hide();
    graph_->deleteLater();
    graph_ = nullptr;
}

void DeviceSensorRow::refresh() { refresh_.run(); }

void DeviceSensorRow::reload() {
    // Empty while collapsed, meeting present()'s rule that history is read only while expanded.
    history_ = expanded_ ? engine_.history(reading_.id) : std::vector<double>{};
    presentation_ = present(reading_, expanded_, isTappable(), hovering_, engine_.useFahrenheit(),
                            engine_.preciseTemperatures(), history_);
    apply(true);
}

void DeviceSensorRow::apply(bool animated) {
    const Presentation& p = presentation_;
    // Compared before toldHint_ is overwritten, so the announcement below fires only when the hint
    // really changed.
    const bool rehinted = p.accessibilityHint != toldHint_;
    toldHint_ = p.accessibilityHint;
    name_->setText(p.name);
    value_->setText(p.valueText);
    // A row without a value draws its dash in the label font, not the value font.
    value_->setFont(p.valueRole == ValueRole::none ? Theme::rowLabel() : Theme::rowValue());
    value_->setColor(p.valueColor);
    if (chevron_ != nullptr) chevron_->setState(p.chevronDegrees, p.chevronOpacity, animated);
    // While collapsing, the graph keeps its last tint and samples as it fades.
    if (graph_ != nullptr && p.showsGraph) {
        graph_->setTint(Theme::adaptive(p.graphTint, p.graphTint));
        // A sensor without a live reading shows its past readings standing still.
        graph_->setStill(p.valueRole == ValueRole::none);
        graph_->setSamples(history_);
    }
    // When collapsed, the range labels keep their text so the fading panel does not change.
    if (p.showsGraph) {
        min_->setText(p.minText);
        max_->setText(p.maxText);
        rangeRow_->setVisible(p.showsRange);
    }
    graphBox_->setRevealed(p.showsGraph, animated);
    // The name, with the reading, is read when asked and never announced; a
    // new hint follows the user's tap (expanded or collapsed) and is told once.
    if (rehinted) accessibility::announce(this, QAccessible::DescriptionChanged);
}

void DeviceSensorRow::tap() {
    if (onTap_) onTap_();
}

// Hide counts as leaving, so a row hidden under the pointer does not stay highlighted; a plain row
// never hovers.
bool DeviceSensorRow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Hide: {
        const bool hovering = isTappable() && event->type() == QEvent::Enter;
        if (hovering != hovering_) {
            hovering_ = hovering;
            refresh();
        }
        break;
    }
    default: break;
    }
    return QWidget::event(event);
}

void DeviceSensorRow::mousePressEvent(QMouseEvent* event) {
    // Only a left press on a tappable row arms a tap.
    pressed_ = event->button() == Qt::LeftButton && isTappable();
    QWidget::mousePressEvent(event);
}

void DeviceSensorRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    // The tap fires only if the press started on the row and the release lands inside it, so
    // dragging out cancels it.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void DeviceSensorRow::keyPressEvent(QKeyEvent* event) {
    // Space, Return and Enter tap; other keys go to QWidget.
    if (isTappable() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                         event->key() == Qt::Key_Enter)) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace brevanto
