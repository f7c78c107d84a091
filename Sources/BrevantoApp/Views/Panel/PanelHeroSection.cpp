#include "BrevantoApp/Views/Panel/PanelHeroSection.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Panel/MenuBarPanelLogic.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

constexpr double kCornerRadius = 6;
constexpr int kCaptionGap = 2;
constexpr int kUnitGap = 2;

// The figure's digits at one advance: a new reading with as many digits leaves the unit where it is.
QFont figureFont(double scale) {
    QFont font(Theme::textFamily());
    font.setPixelSize(std::max(1, int(std::lround(PanelTemperatureButton::figurePixels * scale))));
    font.setWeight(QFont::DemiBold);
    return Theme::monospacedDigits(font);
}

constexpr QMargins kRingRoom(PanelHeroSection::ringRoom, PanelHeroSection::ringRoom, PanelHeroSection::ringRoom,
                            PanelHeroSection::ringRoom);

// The hover wash behind a hero button: on what the button shows, inside the
// room kept for its focus ring.
void installWash(QWidget* button) {
    CCHoverLighten::installBehind(button, Theme::SurfaceShape::roundedRect(kCornerRadius))
        ->setMargins(QMarginsF(kRingRoom));
}

// The meters as one button; the meters themselves are only drawn.
class PanelMetersButton final : public AccessibleButton {
public:
    explicit PanelMetersButton(QWidget* parent) : AccessibleButton(parent) {
        setDecorativeChildren(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintFocusRing(painter, Theme::SurfaceShape::roundedRect(kCornerRadius));
    }
};

}  // namespace

// ---- the figure ------------------------------------------------------------------------

PanelTemperatureButton::PanelTemperatureButton(QWidget* parent)
    : AccessibleButton(parent),
      ticker_(
          framesPerSecond, [this] { return isRolling() && isVisible(); }, [this] { update(); }, this) {
    setDecorativeChildren(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void PanelTemperatureButton::setReadout(const QString& number, double rollKey, const QString& unit,
                                        const QString& caption, std::optional<double> celsius) {
    const bool resized = number.size() != readout_.text().size() || unit != unit_ || caption != caption_;
    readout_.setValue(rollKey, number, Theme::animationNow(), Theme::reduceMotion());
    unit_ = unit;
    caption_ = caption;
    celsius_ = celsius;
    if (resized) updateGeometry();
    updateCaptionTip();
    update();
    if (isRolling()) ticker_.start();
}

QRect PanelTemperatureButton::labelRect() const { return rect().marginsRemoved(kRingRoom); }

bool PanelTemperatureButton::isCaptionElided() const {
    return QFontMetricsF(Theme::rowLabel()).horizontalAdvance(caption_) > labelRect().width();
}

void PanelTemperatureButton::updateCaptionTip() {
    const QString tip = isCaptionElided() ? caption_.toHtmlEscaped() : QString();
    if (toolTip() != tip) setToolTip(tip);
}

void PanelTemperatureButton::resizeEvent(QResizeEvent* event) {
    AccessibleButton::resizeEvent(event);
    updateCaptionTip();
}

bool PanelTemperatureButton::isRolling() const { return readout_.isAnimating(Theme::animationNow()); }

double PanelTemperatureButton::naturalWidth() const {
    return Theme::textAdvance(readout_.text(), figureFont(1)) + kUnitGap +
           QFontMetricsF(Theme::unitCaps()).horizontalAdvance(unit_);
}

double PanelTemperatureButton::figureScale() const {
    const double natural = naturalWidth();
    if (natural <= 0) return 1;
    return std::clamp(labelRect().width() / natural, minimumScale, 1.0);
}

double PanelTemperatureButton::unitLeft() const {
    return Theme::textAdvance(readout_.text(), figureFont(figureScale())) + kUnitGap;
}

QSize PanelTemperatureButton::sizeHint() const {
    const double caption = QFontMetricsF(Theme::rowLabel()).horizontalAdvance(caption_);
    const int height = int(std::ceil(QFontMetricsF(figureFont(1)).height() + kCaptionGap +
                                     QFontMetricsF(Theme::rowLabel()).height()));
    return QSize(int(std::ceil(std::max(naturalWidth(), caption))), height).grownBy(kRingRoom);
}

QSize PanelTemperatureButton::minimumSizeHint() const {
    return {int(std::ceil(naturalWidth() * minimumScale)) + kRingRoom.left() + kRingRoom.right(), sizeHint().height()};
}

void PanelTemperatureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = Theme::isDark(this);
    const Instant now = Theme::animationNow();
    // The ring, along the edge, first; the label inside the room kept for it.
    paintFocusRing(painter, Theme::SurfaceShape::roundedRect(kCornerRadius));
    const QRect label = labelRect();
    painter.translate(label.topLeft());

    // The figure, vertically centred in a line as tall as at full size.
    const QFont figure = figureFont(figureScale());
    const QFontMetricsF figureMetrics(figure);
    const double lineHeight = QFontMetricsF(figureFont(1)).height();
    const double top = (lineHeight - figureMetrics.height()) / 2;
    const double baseline = top + figureMetrics.ascent();
    const double numberWidth = Theme::textAdvance(readout_.text(), figure);
    QPen figurePen;
    if (celsius_) {
        // The colour of the reading at the bottom of the figure, of one 12 °C hotter at its top.
        QLinearGradient gradient(0, baseline, 0, baseline - figureMetrics.capHeight());
        gradient.setColorAt(0, Theme::heatTextColor(*celsius_).resolve(dark));
        gradient.setColorAt(1, Theme::heatTextColor(*celsius_ + 12).resolve(dark));
        figurePen = QPen(QBrush(gradient), 1);
    } else {
        figurePen = QPen(Theme::primary().resolve(dark));
    }
    painter.setFont(figure);
    painter.setPen(figurePen);
    readout_.paint(painter, QRectF(0, top, numberWidth + 1, figureMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   now);

    painter.setFont(Theme::unitCaps());
    painter.setPen(SystemColor::tertiary().resolve(dark));
    painter.drawText(QPointF(unitLeft(), baseline), unit_);

    const QFontMetricsF captionMetrics(Theme::rowLabel());
    painter.setFont(Theme::rowLabel());
    painter.setPen(SystemColor::secondary().resolve(dark));
    const double captionTop = lineHeight + kCaptionGap;
    painter.drawText(QPointF(0, captionTop + captionMetrics.ascent()),
                     captionMetrics.elidedText(caption_, Qt::ElideRight, label.width()));
}

// ---- the section -----------------------------------------------------------------------

PanelHeroSection::Presentation PanelHeroSection::present(const Input& input) {
    Presentation p;
    const double t = input.displayedTemperature;
    p.unit = input.fahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
    p.caption = QString::fromStdString(input.sourceLabel) + QStringLiteral(" \u00B7 ") +
                QString::fromStdString(input.drivingStatus);
    if (t > 0 && std::isfinite(t)) {
        p.number = QString::fromStdString(TemperatureFormat::value(t, input.fahrenheit, input.precise));
        p.celsius = t;
        p.temperatureAccessibilityValue = p.number + QStringLiteral(" degrees ") +
                                          (input.fahrenheit ? QStringLiteral("Fahrenheit") : QStringLiteral("Celsius"));
    } else {
        p.number = QStringLiteral("--");
        p.temperatureAccessibilityValue = QStringLiteral("no reading");
    }
    p.temperatureAccessibilityValue += QStringLiteral(", ") + p.caption;
    p.rollKey = std::isfinite(input.heroDisplayTemperature) ? input.heroDisplayTemperature : 0.0;

    p.showsMeters = !input.sortedFans.empty();
    const std::vector<int> ids = MenuBarPanelLogic::sortedIDs(input.sortedFans);
    for (const FanStatus& fan : input.sortedFans) {
        if (!p.metersAccessibilityValue.isEmpty()) p.metersAccessibilityValue += QStringLiteral(", ");
        p.metersAccessibilityValue += fanDisplayName(fan.id, ids) + u' ' + FanFlowMeter::speedFigure(fan.currentRPM) +
                                      QStringLiteral(" RPM");
    }
    return p;
}

PanelHeroSection::PanelHeroSection(BrevantoEngine& engine, QWidget* parent)
    : QWidget(parent), engine_(engine), refresh_(this, [this] { reload(); }) {
    setAttribute(Qt::WA_NoSystemBackground);
    // The buttons reach `ringRoom` into the padding and into the gap between
    // them, so the figure and the meters stand where the padding puts them.
    auto* row = new QHBoxLayout(this);
    const int edge = padding - ringRoom;
    row->setContentsMargins(edge, edge, edge, edge);
    row->setSpacing(std::max(0, spacing - 2 * ringRoom));

    temperature_ = new PanelTemperatureButton(this);
    temperature_->setAccessibleName(QStringLiteral("Open Sensors"));
    installWash(temperature_);
    row->addWidget(temperature_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    meters_ = new PanelMetersButton(this);
    meters_->setAccessibleName(QStringLiteral("Open Dashboard"));
    meterRow_ = new QHBoxLayout(meters_);
    meterRow_->setContentsMargins(kRingRoom);
    meterRow_->setSpacing(spacing);
    installWash(meters_);
    row->addWidget(meters_, 0, Qt::AlignVCenter);

    connect(temperature_, &QAbstractButton::clicked, this, &PanelHeroSection::openSensorsRequested);
    connect(meters_, &QAbstractButton::clicked, this, &PanelHeroSection::openDashboardRequested);

    const auto schedule = [this] { refresh_.schedule(); };
    engine_.displayedTemperature.onChange(this, schedule);
    engine_.heroDisplayTemperature.onChange(this, schedule);
    engine_.useFahrenheit.onChange(this, schedule);
    engine_.preciseTemperatures.onChange(this, schedule);
    engine_.menuBarTempSource.onChange(this, schedule);
    engine_.controlSource.onChange(this, schedule);
    engine_.drivingStatusSubtitle.onChange(this, schedule);
    engine_.fans.onChange(this, schedule);
    reload();
}

void PanelHeroSection::reload() {
    const std::vector<FanStatus> fans = MenuBarPanelLogic::sortedFans(engine_.fans());
    Input input;
    input.displayedTemperature = engine_.displayedTemperature();
    input.heroDisplayTemperature = engine_.heroDisplayTemperature();
    input.fahrenheit = engine_.useFahrenheit();
    input.precise = engine_.preciseTemperatures();
    input.sourceLabel = engine_.displayedTemperatureSourceLabel();
    input.drivingStatus = engine_.drivingStatusSubtitle();
    input.sortedFans = fans;
    updateMeters(fans);
    Presentation next = present(input);
    if (next == presentation_ && !temperature_->number().isEmpty()) return;
    presentation_ = std::move(next);
    const Presentation& p = presentation_;
    temperature_->setReadout(p.number, p.rollKey, p.unit, p.caption, p.celsius);
    temperature_->setAccessibleValue(p.temperatureAccessibilityValue);
    meters_->setVisible(p.showsMeters);
    meters_->setAccessibleValue(p.metersAccessibilityValue);
}

void PanelHeroSection::updateMeters(std::span<const FanStatus> sortedFans) {
    const std::vector<int> ids = MenuBarPanelLogic::sortedIDs(sortedFans);
    bool membersChanged = ids.size() != meterByID_.size();
    for (auto it = meterByID_.begin(); it != meterByID_.end();) {
        if (std::find(ids.begin(), ids.end(), it->first) != ids.end()) {
            ++it;
            continue;
        }
        // A fan that left: its meter goes, released once no event of it is pending.
        meterRow_->removeWidget(it->second);
        it->second->hide();
        it->second->deleteLater();
        it = meterByID_.erase(it);
        membersChanged = true;
    }
    for (const FanStatus& fan : sortedFans) {
        const auto found = meterByID_.find(fan.id);
        if (found != meterByID_.end()) {
            if (found->second->fan() != fan || membersChanged) found->second->setFan(fan, ids);
            continue;
        }
        auto* meter = new FanFlowMeter(engine_, fan, ids, FanFlowMeter::Style::mini, meters_);
        meter->setAttribute(Qt::WA_TransparentForMouseEvents);
        meterByID_.emplace(fan.id, meter);
        membersChanged = true;
    }
    if (!membersChanged) return;
    // The row in id order.
    for (const auto& [id, meter] : meterByID_) meterRow_->removeWidget(meter);
    for (const FanStatus& fan : sortedFans) meterRow_->addWidget(meterByID_.at(fan.id), 0, Qt::AlignVCenter);
}

}  // namespace brevanto
