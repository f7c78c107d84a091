#include "BrevantoApp/Views/Components/FanFlowMeter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Components/RevealBox.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSlider.h"
#include "BrevantoApp/Views/Components/WheelGuard.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// The system text family at a pixel size and weight.
QFont textFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont f(Theme::textFamily());
    f.setPixelSize(pixels);
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

struct StyleMetrics {
    int glyphSize;
    int figureSize;
    int rowSpacing;
    int columnSpacing;
    int trackWidth;
    double trackPoints;
};

StyleMetrics metrics(FanFlowMeter::Style style) {
    if (style == FanFlowMeter::Style::regular) return {15, 34, 8, 10, FanFlowMeter::regularTrackWidth, 3};
    return {10, 14, 4, 3, FanFlowMeter::miniTrackWidth, 2};
}

// The meter for assistive technologies: one element named by its label, its
// parts not exposed on their own. While the slider shows, the meter groups
// it: the slider is its one child, so a screen reader reaches it, hears it
// take the focus and reads it under its own name, within the fan it sets.
class MeterAccessible final : public QAccessibleWidget {
public:
    explicit MeterAccessible(FanFlowMeter* meter) : QAccessibleWidget(meter, QAccessible::StaticText) {}

    QAccessible::Role role() const override { return adjustable() ? QAccessible::Grouping : QAccessible::StaticText; }
    int childCount() const override { return adjustable() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && adjustable() ? QAccessible::queryAccessibleInterface(meter()->slider()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && adjustable() && child->object() == meter()->slider() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return meter()->presentation().accessibilityLabel;
        return QAccessibleWidget::text(t);
    }

private:
    FanFlowMeter* meter() const { return static_cast<FanFlowMeter*>(widget()); }
    bool adjustable() const { return meter()->slider() != nullptr && meter()->presentation().showsSlider; }
};

}  // namespace

// ---- the track ---------------------------------------------------------------------

FanFlowTrack::FanFlowTrack(double width, double height, bool showsTargetTick, QWidget* parent)
    : QWidget(parent),
      width_(width),
      height_(height),
      showsTargetTick_(showsTargetTick),
      fill_(Theme::Animation::spring(Theme::smooth)),
      target_(Theme::Animation::spring(Theme::snappy)),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(int(std::ceil(width)), int(std::ceil(showsTargetTick ? std::max(height, notchHeight) : height)));
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

double FanFlowTrack::notchX(double width, double targetFraction) {
    if (width <= 2) return width / 2;
    return std::clamp(width * targetFraction, 1.0, width - 1);
}

void FanFlowTrack::setFractions(double current, double target, bool showsNotch, bool animated) {
    if (current == fill_.target() && target == target_.target() && showsNotch == showsNotch_ &&
        (animated || !isAnimating())) {
        return;
    }
    const Instant now = Theme::animationNow();
    // A fan's speed wavers by tens of RPM on every pass: a move of under two
    // points is drawn at once rather than keeping the track redrawing for a
    // spring's length each time; larger moves, and every ramp, glide. A value
    // already gliding keeps gliding towards its new end.
    const auto move = [&](Theme::AnimatedValue& value, double to, const Theme::Spring& spring) {
        const bool large = std::abs(to - value.target()) * width_ >= glideThreshold;
        if (animated && (large || value.isAnimating(now))) {
            value.setTarget(to, now, Theme::reduceMotion());
        } else {
            value = Theme::AnimatedValue(Theme::Animation::spring(spring), to);
        }
    };
    move(fill_, current, Theme::smooth);
    move(target_, target, Theme::snappy);
    showsNotch_ = showsNotch;
    update();
    if (isAnimating()) ticker_.start();
}

double FanFlowTrack::displayedFill() const { return fill_.value(Theme::animationNow()); }

std::optional<double> FanFlowTrack::displayedNotchX() const {
    if (!showsTargetTick_ || !showsNotch_) return std::nullopt;
    return notchX(width_, target_.value(Theme::animationNow()));
}

bool FanFlowTrack::isAnimating() const {
    const Instant now = Theme::animationNow();
    return fill_.isAnimating(now) || target_.isAnimating(now);
}

void FanFlowTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = Theme::primary().resolve(this);
    const double top = (height() - height_) / 2;
    const auto capsule = Theme::SurfaceShape::capsule();
    painter.fillPath(capsule.path(QRectF(0, top, width_, height_)), Theme::withOpacity(primary, grooveOpacity));
    const double fill = width_ * std::clamp(displayedFill(), 0.0, 1.0);
    if (fill > 0) painter.fillPath(capsule.path(QRectF(0, top, fill, height_)), Theme::withOpacity(primary, fillOpacity));
    if (const auto x = displayedNotchX()) {
        const QRectF notch(*x - notchWidth / 2, height() / 2.0 - notchHeight / 2, notchWidth, notchHeight);
        painter.fillPath(capsule.path(notch), Theme::withOpacity(SystemColor::secondary().resolve(this), notchOpacity));
    }
}

// ---- the pure step -------------------------------------------------------------------

std::optional<long long> FanFlowMeter::wholeRPM(double rpm) {
    const double whole = Format::roundHalfAwayFromZero(rpm, 0);
    // 2^63 is exact as a double; every whole double below it and at or above -2^63 fits.
    if (!std::isfinite(whole) || whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<long long>(whole);
}

QString FanFlowMeter::speedFigure(double rpm) {
    const auto whole = wholeRPM(rpm);
    return whole ? QString::fromStdString(Format::integer(*whole)) : QStringLiteral("--");
}

double FanFlowMeter::fraction(double rpm, double minRPM, double maxRPM) {
    if (!(minRPM < maxRPM)) return 0;
    const double q = (rpm - minRPM) / (maxRPM - minRPM);
    if (!(q > 0)) return 0;
    return std::min(q, 1.0);
}

QString FanFlowMeter::accessibilityLabel(const QString& fanName, double currentRPM, double targetRPM,
                                         bool showTarget) {
    QString label = fanName + QStringLiteral(", ") + speedFigure(currentRPM) + QStringLiteral(" RPM");
    if (showTarget) label += QStringLiteral(", target ") + speedFigure(targetRPM);
    return label;
}

double FanFlowMeter::trackHeight(Style style, double devicePixelRatio) {
    const double scale = devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0;
    return Format::roundHalfAwayFromZero(metrics(style).trackPoints * scale, 0) / scale;
}

FanFlowMeter::Presentation FanFlowMeter::present(const FanStatus& fan, std::span<const int> sortedIDs, Style style,
                                                 bool manualControl, bool mainWindowVisible) {
    Presentation p;
    p.name = fanDisplayName(fan.id, sortedIDs);
    p.speedText = speedFigure(fan.currentRPM);
    // Every fan's range reaches into the thousands.
    const std::optional<long long> top = wholeRPM(fan.maxRPM);
    const std::size_t topDigits = top && *top > 0 ? Format::integer(*top).size() : 0;
    p.speedTextToHold = QString(qsizetype(std::max<std::size_t>(4, topDigits)), u'0');
    // A speed the figure cannot show rests at the empty end rather than
    // filling the track or spinning the glyph.
    const bool currentKnown = wholeRPM(fan.currentRPM).has_value();
    const bool targetKnown = wholeRPM(fan.targetRPM).has_value();
    p.currentFraction = currentKnown ? fraction(fan.currentRPM, fan.minRPM, fan.maxRPM) : 0;
    p.targetFraction = targetKnown ? fraction(fan.targetRPM, fan.minRPM, fan.maxRPM) : 0;
    p.showsTargetNotch = fan.minRPM < fan.maxRPM && targetKnown &&
                         std::abs(p.currentFraction - p.targetFraction) > notchThreshold;
    const double spin = p.currentFraction * fullSpeedSpin;
    const bool regular = style == Style::regular;
    p.glyphVelocity = regular && !mainWindowVisible ? 0.0 : spin;
    p.showsUnit = regular;
    p.showsName = regular;
    p.showsSlider = regular && manualControl;
    // The slider spans the fan's range, at least one RPM wide, in whole RPM.
    const double lo = std::isfinite(fan.minRPM) ? fan.minRPM : 0.0;
    const double hi = std::isfinite(fan.maxRPM) ? std::max(fan.maxRPM, lo + 1) : lo + 1;
    p.sliderMinimum = std::min(Format::saturatingInt(Format::roundHalfAwayFromZero(lo, 0)), INT_MAX - 1);
    p.sliderMaximum = std::max(Format::saturatingInt(Format::roundHalfAwayFromZero(hi, 0)), p.sliderMinimum + 1);
    p.sliderAccessibleName = p.name + QStringLiteral(" target RPM");
    p.accessibilityLabel = accessibilityLabel(p.name, fan.currentRPM, fan.targetRPM, p.showsTargetNotch);
    return p;
}

// ---- the widget ----------------------------------------------------------------------

FanFlowMeter::FanFlowMeter(BrevantoEngine& engine, const FanStatus& fan, std::vector<int> sortedIDs, Style style,
                           QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      fan_(fan),
      sortedIDs_(std::move(sortedIDs)),
      style_(style),
      refresh_(this, [this] { reload(); }) {
    installAccessibleInterface<FanFlowMeter, MeterAccessible>();
    setAttribute(Qt::WA_NoSystemBackground);
    presentation_ = present(fan_, sortedIDs_, style_, engine_.isManualControl(), engine_.mainWindowVisible());
    if (style_ == Style::regular) {
        buildRegular();
    } else {
        buildMini();
    }
    engine_.manualFanTargets.onChange(this, [this] { refresh_.schedule(); });
    engine_.mainWindowVisible.onChange(this, [this] { refresh_.schedule(); });
    apply(false);
}

void FanFlowMeter::buildRegular() {
    const StyleMetrics m = metrics(style_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addLayout(buildFigureRow());

    // The notch stands out of the track by the same amount above and below;
    // the gaps are measured from the track itself.
    const double height = trackHeight(style_, devicePixelRatioF());
    track_ = new FanFlowTrack(m.trackWidth, height, true, this);
    const int overhang = int(std::lround((track_->height() - height) / 2));
    column->addSpacing(m.columnSpacing - overhang);
    column->addWidget(track_, 0, Qt::AlignHCenter);
    column->addSpacing(m.columnSpacing - overhang);

    name_ = new ThemedLabel(presentation_.name, Theme::rowLabelEmphasis(), SystemColor::secondary(), this);
    name_->setAlignment(Qt::AlignCenter);
    column->addWidget(name_, 0, Qt::AlignHCenter);

    // The slider's box holds the gap above it, so a hidden slider leaves none.
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, m.columnSpacing, 0, 0);
    slider_ = new ThemedSlider(Qt::Horizontal, holder);
    slider_->setFixedWidth(sliderWidth);
    // Read as the fan's target in RPM; found within the meter.
    slider_->setValueText([](int rpm) { return speedFigure(rpm) + QStringLiteral(" RPM"); });
    slider_->setAccessibleParent(this);
    // On the scrolling Dashboard the wheel moves the target only once the slider is focused.
    WheelGuard::install(slider_);
    holderLayout->addWidget(slider_, 0, Qt::AlignHCenter);
    sliderBox_ = new RevealBox(holder, Theme::smooth, true, this);
    column->addWidget(sliderBox_);
    // Only the user's moves write; a refresh sets the slider under a blocker.
    connect(slider_, &QSlider::valueChanged, this, [this](int rpm) { editTarget(rpm); });
}

void FanFlowMeter::buildMini() {
    const StyleMetrics m = metrics(style_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m.columnSpacing);
    column->addLayout(buildFigureRow());
    track_ = new FanFlowTrack(m.trackWidth, trackHeight(style_, devicePixelRatioF()), false, this);
    column->addWidget(track_, 0, Qt::AlignHCenter);
}

// The glyph and the figure, centred, with the unit after them in the regular style.
QLayout* FanFlowMeter::buildFigureRow() {
    const StyleMetrics m = metrics(style_);
    auto* row = new QHBoxLayout;
    row->setSpacing(m.rowSpacing);
    glyph_ = new CCSpinningSymbol(std::string(Symbols::kFan), presentation_.glyphVelocity, textFont(m.glyphSize),
                                  SystemColor::secondary(), this);
    // Digits at one advance: a new speed with as many digits leaves the glyph and the unit where they are.
    const QFont figureFont = Theme::monospacedDigits(textFont(m.figureSize, QFont::DemiBold));
    figure_ = new ShrinkingLabel(presentation_.speedText, figureFont, Theme::primary(), 0.55, Qt::AlignCenter, this);
    row->addStretch(1);
    row->addWidget(glyph_, 0, Qt::AlignVCenter);
    row->addWidget(figure_, 0, Qt::AlignVCenter);
    if (style_ == Style::regular) {
        unit_ = new ThemedLabel(QStringLiteral("RPM"), Theme::unitCaps(), SystemColor::tertiary(), this);
        row->addWidget(unit_, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
    return row;
}

void FanFlowMeter::setFan(const FanStatus& fan, std::vector<int> sortedIDs) {
    fan_ = fan;
    sortedIDs_ = std::move(sortedIDs);
    refresh();
}

void FanFlowMeter::refresh() { refresh_.run(); }

void FanFlowMeter::reload() {
    presentation_ = present(fan_, sortedIDs_, style_, engine_.isManualControl(), engine_.mainWindowVisible());
    apply(true);
}

void FanFlowMeter::apply(bool animated) {
    const Presentation& p = presentation_;
    glyph_->setAngularVelocity(p.glyphVelocity);
    figure_->setText(p.speedText);
    figure_->setTextToHold(p.speedTextToHold);
    track_->setFractions(p.currentFraction, p.targetFraction, p.showsTargetNotch, animated);
    if (name_ != nullptr) name_->setText(p.name);
    if (slider_ != nullptr) {
        sliderBox_->setRevealed(p.showsSlider, animated);
        syncSlider();
    }
    // The meter's name, with the fan's speed, is read when asked and never announced.
}

void FanFlowMeter::syncSlider() {
    // Only a slider in sight follows the engine (a hidden control tells
    // assistive technologies nothing); one out of sight catches up as it
    // comes back.
    if (slider_ == nullptr || !presentation_.showsSlider || !slider_->isVisible()) return;
    const Presentation& p = presentation_;
    const QSignalBlocker blocker(slider_);
    slider_->setRange(p.sliderMinimum, p.sliderMaximum);
    slider_->setSingleStep(std::max(1, (p.sliderMaximum - p.sliderMinimum) / 100));
    slider_->setPageStep(std::max(1, (p.sliderMaximum - p.sliderMinimum) / 10));
    // Shown within the range; the engine keeps the value it holds.
    slider_->setValue(Format::saturatingInt(Format::roundHalfAwayFromZero(engine_.manualTarget(fan_.id), 0)));
    if (slider_->accessibleName() != p.sliderAccessibleName) slider_->setAccessibleName(p.sliderAccessibleName);
}

void FanFlowMeter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncSlider();
}

void FanFlowMeter::editTarget(double rpm) {
    if (!presentation_.showsSlider || !std::isfinite(rpm)) return;
    engine_.setFanTarget(fan_.id, rpm);
    // An edit from outside the slider (assistive technologies) shows at once.
    const QSignalBlocker blocker(slider_);
    slider_->setValue(Format::saturatingInt(Format::roundHalfAwayFromZero(rpm, 0)));
}

}  // namespace brevanto
