/*
 * Lays out and paints the panel's temperature figure with its unit and caption, and assembles the
 * hero row around it. PanelTemperatureButton measures itself by height-for-width, so the lines it
 * reserves for the caption match the widest of the captions it holds. setReadout,
 * setCaptionsToHold and resizeEvent each re-derive the caption tooltip and the hover wash's
 * margins from faceRect. PanelHeroSection turns engine state into a Presentation through the
 * static present. Every engine change only schedules a coalesced reload. reload updates the meters
 * in place and skips reapplying a Presentation equal to the last one.
 */
#include "BrevantoApp/Views/Panel/PanelHeroSection.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Engine/FanDrivingStatus.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/Presentation.h"
#include "BrevantoApp/Views/Panel/MenuBarPanelLogic.h"
#include "BrevantoApp/Views/Panel/PanelCaption.h"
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
    // The pixel size is rounded and never drops below 1; at minimumScale, 30 * 0.55 = 16.5 rounds
    // to 17.
    font.setPixelSize(std::max(1, int(std::lround(PanelTemperatureButton::figurePixels * scale))));
    font.setWeight(QFont::DemiBold);
    return Theme::monospacedDigits(font);
}

// The caption's font at `pixels` (the full size is the row label's).
QFont captionFont(int pixels) {
    QFont font = Theme::rowLabel();
    font.setPixelSize(pixels);
    return font;
}

int fullCaptionPixels() { return Theme::rowLabel().pixelSize(); }

int smallestCaptionPixels() {
    // Rounds up so that the smallest caption is never below the allowed share; a 13-pixel full
    // size gives ceil(11.05) = 12.
    return int(std::ceil(fullCaptionPixels() * PanelTemperatureButton::minimumCaptionScale));
}

// The largest caption size, down to the smallest allowed, at which `text`
// fits `width` on one line; none when it fits at none.
std::optional<int> oneLinePixels(const QString& text, double width) {
    // Sizes are tried from the largest downward, so the first one that fits is the largest; with
    // 13 and 12 as the bounds, at most two sizes are measured.
    for (int pixels = fullCaptionPixels(); pixels >= smallestCaptionPixels(); --pixels) {
        if (QFontMetricsF(captionFont(pixels)).horizontalAdvance(text) <= width) return pixels;
    }
    return std::nullopt;
}

constexpr QMargins kRingRoom(PanelHeroSection::ringRoom, PanelHeroSection::ringRoom, PanelHeroSection::ringRoom,
                            PanelHeroSection::ringRoom);

const auto kFace = Theme::SurfaceShape::roundedRect(kCornerRadius);

// The meters as one button; the meters themselves are only drawn.
class PanelMetersButton final : public AccessibleButton {
public:
    explicit PanelMetersButton(QWidget* parent) : AccessibleButton(parent) {
        // The meters fill the button, `ringRoom` in from its edge: the whole
        // button is the face the ring runs along and the wash fills.
        setFocusRingShape(kFace);
        setDecorativeChildren(true);
        setCursor(Qt::PointingHandCursor);
        // Fixed horizontally: the meters button keeps the width its layout asks for, and the row's
        // stretch takes the spare room instead.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        CCHoverLighten::installBehind(this, kFace);
    }

protected:
    // Its meters draw it; the focus ring draws itself.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

// ---- the figure ------------------------------------------------------------------------

PanelTemperatureButton::PanelTemperatureButton(QWidget* parent)
    : AccessibleButton(parent),
      ticker_(
          framesPerSecond, [this] { return isRolling() && isVisible(); }, [this] { update(); }, this) {
    // The outline is passed as a callable rather than a rectangle, so it is computed from faceRect
    // whenever it is evaluated and follows the face as the readout or the width changes.
    FocusRing::of(this)->setOutline([this] { return FocusRing::inside(QRectF(faceRect()), kFace); });
    setDecorativeChildren(true);
    setCursor(Qt::PointingHandCursor);
    // As tall as its caption needs in the width the row gives it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The wash is installed only when there is a parent; otherwise wash_ stays null and updateFace
    // returns at once.
    if (parent != nullptr) wash_ = CCHoverLighten::installBehind(this, kFace);
    // Colours are resolved in paintEvent, so an appearance change only needs a repaint.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void PanelTemperatureButton::setReadout(const QString& number, double rollKey, const QString& unit,
                                        const QString& caption, std::optional<double> celsius) {
    // Computed before the readout takes the new text. With the digits at one advance, only a
    // change in character count, unit or caption can alter the size hint: "72.5" to "73.1" keeps
    // the geometry, while "99.9" to "100.2" relays it out.
    const bool resized = number.size() != readout_.text().size() || unit != unit_ || caption != caption_;
    readout_.setValue(rollKey, number, Theme::animationNow(), Theme::reduceMotion());
    unit_ = unit;
    caption_ = caption;
    celsius_ = celsius;
    if (resized) updateGeometry();
    // The tooltip and the face both read caption_ and the readout, so they are refreshed only
    // after every field has been set.
    updateCaptionTip();
    updateFace();
    update();
    // The ticker was built to keep running only while rolling and visible; starting it here sets
    // off the frames for a roll that has just begun.
    if (isRolling()) ticker_.start();
}

QRect PanelTemperatureButton::labelRect() const { return rect().marginsRemoved(kRingRoom); }

void PanelTemperatureButton::setCaptionsToHold(const QStringList& captions) {
    // reload sets the list on every change it applies, so an unchanged list skips the relayout and
    // repaint.
    if (captions == captionsToHold_) return;
    captionsToHold_ = captions;
    updateGeometry();
    updateCaptionTip();
    updateFace();
    update();
}

// A single line is reserved only when the shown caption and every held caption each fit on one
// line at some allowed size; with no held captions, the shown caption alone decides.
int PanelTemperatureButton::captionLineCount(double width) const {
    const auto fits = [width](const QString& text) { return oneLinePixels(text, width).has_value(); };
    if (!fits(caption_)) return maximumCaptionLines;
    return std::all_of(captionsToHold_.begin(), captionsToHold_.end(), fits) ? 1 : maximumCaptionLines;
}

double PanelTemperatureButton::captionHeight(int lines) const {
    const QFontMetricsF metrics(Theme::rowLabel());
    // A full-size line height plus one line spacing for each further line; with a height of 16 and
    // a spacing of 17, one line is 16 and two lines are 33.
    return metrics.height() + (lines - 1) * metrics.lineSpacing();
}

PanelTemperatureButton::CaptionLayout PanelTemperatureButton::captionLayout() const {
    return captionLayout(labelRect().width());
}

PanelTemperatureButton::CaptionLayout PanelTemperatureButton::captionLayout(double width) const {
    CaptionLayout layout;
    // An empty caption has no lines and keeps a scale of 1, so nothing is drawn and no tooltip is
    // set.
    if (caption_.isEmpty()) return layout;
    if (captionLineCount(width) == 1) {
        // One line, a little smaller where it must be.
        const int pixels = oneLinePixels(caption_, width).value_or(smallestCaptionPixels());
        layout.lines = {caption_};
        // The share of the full size, for example 12 / 13 ≈ 0.92 when one pixel had to be given
        // up.
        layout.scale = double(pixels) / fullCaptionPixels();
        return layout;
    }
    // Two lines at full size, broken between words (inside a word only when it
    // is longer than the line); the end of a longer caption is cut short.
    const QFont font = Theme::rowLabel();
    QTextLayout text(caption_, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text.setTextOption(option);
    text.beginLayout();
    int end = 0;
    // Lays out at most maximumCaptionLines - 1 lines by wrapping; `end` marks where that text
    // stops, and the remainder becomes the last line. A caption that fits whole on the first line
    // draws one line, even though two are reserved.
    while (layout.lines.size() < maximumCaptionLines - 1) {
        QTextLine line = text.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The wrapped line keeps the space where it broke; trimming keeps that space from being
        // drawn or measured.
        layout.lines.append(caption_.mid(line.textStart(), line.textLength()).trimmed());
        end = line.textStart() + line.textLength();
    }
    text.endLayout();
    const QString rest = caption_.mid(end).trimmed();
    if (!rest.isEmpty()) {
        const QString shown = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        // Only a remainder actually shortened by the ellipsis counts as elided, and only that case
        // sets the tooltip.
        layout.elided = shown != rest;
        layout.lines.append(shown);
    }
    return layout;
}

bool PanelTemperatureButton::isCaptionElided() const { return captionLayout().elided; }

void PanelTemperatureButton::updateCaptionTip() {
    // The text is escaped so that the caption shows literally if the tooltip is taken as rich
    // text; an empty string clears the tooltip.
    const QString tip = isCaptionElided() ? caption_.toHtmlEscaped() : QString();
    if (toolTip() != tip) setToolTip(tip);
}

// Elision and the face both depend on the width, so they are recomputed after every resize.
void PanelTemperatureButton::resizeEvent(QResizeEvent* event) {
    AccessibleButton::resizeEvent(event);
    updateCaptionTip();
    updateFace();
}

double PanelTemperatureButton::contentWidth() const {
    // Where the unit ends: the figure at its present scale, the gap, then the unit in unit caps.
    double width = unitLeft() + QFontMetricsF(Theme::unitCaps()).horizontalAdvance(unit_);
    const CaptionLayout caption = captionLayout();
    // Measured at the same rounded pixel size that paintEvent draws with, so the face matches the
    // drawn caption.
    const QFontMetricsF captionMetrics(captionFont(int(std::lround(fullCaptionPixels() * caption.scale))));
    for (const QString& line : caption.lines) width = std::max(width, captionMetrics.horizontalAdvance(line));
    // Never wider than the label area, even when a line would overflow it.
    return std::min(width, double(labelRect().width()));
}

QRect PanelTemperatureButton::faceRect() const {
    // The figure stands in a line as tall as at full size, its digits lower
    // in it by the font's room for taller glyphs: the face starts `ringRoom`
    // above the digits, as it ends `ringRoom` past the caption's line.
    const QFontMetricsF figure(figureFont(figureScale()));
    const double lineHeight = QFontMetricsF(figureFont(1)).height();
    // Half the difference between the full and the scaled line heights, plus the room between the
    // ascent and the cap height. For a 36-pixel line, a 30-pixel scaled figure, ascent 28 and cap
    // height 21, this gives 3 + 7 = 10.
    const double overDigits = (lineHeight - figure.height()) / 2 + figure.ascent() - figure.capHeight();
    // Clamped so that a short button never yields a negative face height.
    const int top = std::clamp(int(std::floor(overDigits)), 0, height());
    // The content plus the ring room on both sides, capped at the button's width; the face always
    // starts at the left edge.
    const int width = int(std::ceil(contentWidth())) + kRingRoom.left() + kRingRoom.right();
    return QRect(0, top, std::min(width, this->width()), height() - top);
}

void PanelTemperatureButton::updateFace() {
    if (wash_ == nullptr) return;
    const QRect face = faceRect();
    // QRect::right() is left + width - 1, hence the - 1; a 100-wide button with an 80-wide face
    // gives a right margin of 100 - 79 - 1 = 20.
    wash_->setMargins(QMarginsF(face.left(), face.top(), width() - face.right() - 1, height() - face.bottom() - 1));
}

bool PanelTemperatureButton::isRolling() const { return readout_.isAnimating(Theme::animationNow()); }

double PanelTemperatureButton::naturalWidth() const {
    // The width at full size, used both for the size hints and as the basis of figureScale.
    return Theme::textAdvance(readout_.text(), figureFont(1)) + kUnitGap +
           QFontMetricsF(Theme::unitCaps()).horizontalAdvance(unit_);
}

double PanelTemperatureButton::figureScale() const {
    const double natural = naturalWidth();
    // Guards the division below when there is no text and no unit.
    if (natural <= 0) return 1;
    // For example, a natural width of 100 in a 70-wide label gives 0.7; in a 40-wide label the
    // result stops at 0.55.
    return std::clamp(labelRect().width() / natural, minimumScale, 1.0);
}

double PanelTemperatureButton::unitLeft() const {
    // Measured at the present scale, so the unit follows a shrunken figure.
    return Theme::textAdvance(readout_.text(), figureFont(figureScale())) + kUnitGap;
}

QSize PanelTemperatureButton::sizeHint() const {
    // As wide as the longest caption held asks, so the width, and with it the
    // lines kept, stay the same whichever caption shows.
    const QFontMetricsF captionMetrics(Theme::rowLabel());
    double caption = captionMetrics.horizontalAdvance(caption_);
    for (const QString& held : captionsToHold_) caption = std::max(caption, captionMetrics.horizontalAdvance(held));
    // The width is the larger of the full-size figure with its unit and the widest caption at full
    // size, plus the ring room; the height comes from heightForWidth, so the hint matches what the
    // layout will ask.
    const int width = int(std::ceil(std::max(naturalWidth(), caption))) + kRingRoom.left() + kRingRoom.right();
    return {width, heightForWidth(width)};
}

int PanelTemperatureButton::heightForWidth(int width) const {
    // Subtracts the ring room to get the same width that labelRect gives captionLayout.
    const int lines = captionLineCount(width - kRingRoom.left() - kRingRoom.right());
    // The figure's line is always counted at full size, so the height does not change as the
    // figure scales.
    return int(std::ceil(QFontMetricsF(figureFont(1)).height() + kCaptionGap + captionHeight(lines))) +
           kRingRoom.top() + kRingRoom.bottom();
}

QSize PanelTemperatureButton::minimumSizeHint() const {
    // The narrowest figure allowed, with no caption width; the caption then fits by shrinking,
    // wrapping or eliding.
    return {int(std::ceil(naturalWidth() * minimumScale)) + kRingRoom.left() + kRingRoom.right(), sizeHint().height()};
}

void PanelTemperatureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = Theme::isDark(this);
    const Instant now = Theme::animationNow();
    // The label inside the room kept for the ring along the edge.
    const QRect label = labelRect();
    // Everything below is drawn relative to the label's corner.
    painter.translate(label.topLeft());

    // The figure, vertically centred in a line as tall as at full size.
    const QFont figure = figureFont(figureScale());
    const QFontMetricsF figureMetrics(figure);
    const double lineHeight = QFontMetricsF(figureFont(1)).height();
    // Centres the scaled figure in a full-size line, as faceRect assumes.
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
    // The readout is given a rectangle one pixel wider than the number's advance, as tall as the
    // scaled figure.
    readout_.paint(painter, QRectF(0, top, numberWidth + 1, figureMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   now);

    painter.setFont(Theme::unitCaps());
    painter.setPen(panelTertiary().resolve(dark));
    // The unit sits on the figure's baseline, at unitLeft.
    painter.drawText(QPointF(unitLeft(), baseline), unit_);

    // The caption's lines; a smaller one-line caption keeps the full size's baseline.
    const QFontMetricsF captionMetrics(Theme::rowLabel());
    const CaptionLayout caption = captionLayout(label.width());
    painter.setFont(captionFont(int(std::lround(fullCaptionPixels() * caption.scale))));
    painter.setPen(panelSecondary().resolve(dark));
    // The lines start and step at the full-size metrics, matching the height that captionHeight
    // reserves.
    double lineBaseline = lineHeight + kCaptionGap + captionMetrics.ascent();
    for (const QString& line : caption.lines) {
        painter.drawText(QPointF(0, lineBaseline), line);
        lineBaseline += captionMetrics.lineSpacing();
    }
}

// ---- the section -----------------------------------------------------------------------

PanelHeroSection::Presentation PanelHeroSection::present(const Input& input) {
    Presentation p;
    const double t = input.displayedTemperature;
    p.unit = input.fahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C");
    const QString source = QString::fromStdString(input.sourceLabel) + QStringLiteral(" \u00B7 ");
    p.caption = source + QString::fromStdString(input.drivingStatus);
    // Every fixed driving status gets the current source as a prefix, so the held captions match
    // the shown caption's form.
    for (const std::string_view status : FanDrivingStatus::fixedSubtitles()) {
        p.captionsWithSource.append(source + QString::fromUtf8(status.data(), qsizetype(status.size())));
    }
    // A status outside the fixed set, such as a profile's name, is held too; the shown caption is
    // never added twice.
    if (!p.captionsWithSource.contains(p.caption)) p.captionsWithSource.append(p.caption);
    // Zero, negative, NaN and infinite readings all show "--" with no celsius value, so the figure
    // falls back to the primary colour.
    if (t > 0 && std::isfinite(t)) {
        p.number = QString::fromStdString(TemperatureFormat::value(t, input.fahrenheit, input.precise));
        p.celsius = t;
        p.temperatureAccessibilityValue = p.number + QStringLiteral(" degrees ") +
                                          (input.fahrenheit ? QStringLiteral("Fahrenheit") : QStringLiteral("Celsius"));
    } else {
        p.number = QStringLiteral("--");
        p.temperatureAccessibilityValue = QStringLiteral("no reading");
    }
    // The caption follows in both cases, for example "no reading, Hottest · Balanced curve".
    p.temperatureAccessibilityValue += QStringLiteral(", ") + p.caption;
    // A non-finite display value rolls toward 0 rather than passing NaN to the readout.
    p.rollKey = std::isfinite(input.heroDisplayTemperature) ? input.heroDisplayTemperature : 0.0;

    p.showsMeters = !input.sortedFans.empty();
    const std::vector<int> ids = MenuBarPanelLogic::sortedIDs(input.sortedFans);
    for (const FanStatus& fan : input.sortedFans) {
        if (!p.metersAccessibilityValue.isEmpty()) p.metersAccessibilityValue += QStringLiteral(", ");
        // Entries are joined with ", "; each name comes from fanDisplayName over the same sorted
        // ids.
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
    // With padding 16 and ringRoom 6, the margins are 10 and the spacing is max(0, 12 - 12) = 0;
    // each button's own ring room makes the visible padding 16 and the visible gap 12 again.
    const int edge = padding - ringRoom;
    row->setContentsMargins(edge, edge, edge, edge);
    row->setSpacing(std::max(0, spacing - 2 * ringRoom));

    temperature_ = new PanelTemperatureButton(this);
    temperature_->setAccessibleName(QStringLiteral("Open Sensors"));
    row->addWidget(temperature_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    meters_ = new PanelMetersButton(this);
    meters_->setAccessibleName(QStringLiteral("Open Dashboard"));
    meterRow_ = new QHBoxLayout(meters_);
    // The meters sit ringRoom in from the meters button's edge, which makes that whole button
    // their face.
    meterRow_->setContentsMargins(kRingRoom);
    meterRow_->setSpacing(spacing);
    row->addWidget(meters_, 0, Qt::AlignVCenter);

    connect(temperature_, &QAbstractButton::clicked, this, &PanelHeroSection::openSensorsRequested);
    connect(meters_, &QAbstractButton::clicked, this, &PanelHeroSection::openDashboardRequested);

    // Each engine change only schedules; several changes in one turn lead to a single reload.
    const auto schedule = [this] { refresh_.schedule(); };
    engine_.displayedTemperature.onChange(this, schedule);
    engine_.heroDisplayTemperature.onChange(this, schedule);
    engine_.useFahrenheit.onChange(this, schedule);
    engine_.preciseTemperatures.onChange(this, schedule);
    engine_.menuBarTempSource.onChange(this, schedule);
    engine_.controlSource.onChange(this, schedule);
    engine_.drivingStatusSubtitle.onChange(this, schedule);
    engine_.fans.onChange(this, schedule);
    // Runs once at once, so the section has a presentation before it is first shown.
    reload();
}

void PanelHeroSection::reload() {
    // Sorted once; both the meters and the presentation use this order. Input's span points into
    // `fans`, which outlives every use in this call.
    const std::vector<FanStatus> fans = MenuBarPanelLogic::sortedFans(engine_.fans());
    Input input;
    input.displayedTemperature = engine_.displayedTemperature();
    input.heroDisplayTemperature = engine_.heroDisplayTemperature();
    input.fahrenheit = engine_.useFahrenheit();
    input.precise = engine_.preciseTemperatures();
    input.sourceLabel = engine_.displayedTemperatureSourceLabel();
    input.drivingStatus = engine_.drivingStatusSubtitle();
    input.sortedFans = fans;
    // Runs before the early return, so fan changes reach the meters even when the presentation's
    // texts are unchanged.
    updateMeters(fans);
    Presentation next = present(input);
    // The empty-number check makes sure the button has received a readout at least once before any
    // skip.
    if (next == presentation_ && !temperature_->number().isEmpty()) return;
    presentation_ = std::move(next);
    const Presentation& p = presentation_;
    // Set before the readout, so the geometry, tooltip and face that setReadout recomputes already
    // include the new held captions.
    temperature_->setCaptionsToHold(p.captionsWithSource);
    temperature_->setReadout(p.number, p.rollKey, p.unit, p.caption, p.celsius);
    temperature_->setAccessibleValue(p.temperatureAccessibilityValue);
    meters_->setVisible(p.showsMeters);
    meters_->setAccessibleValue(p.metersAccessibilityValue);
}

void PanelHeroSection::updateMeters(std::span<const FanStatus> sortedFans) {
    const std::vector<int> ids = MenuBarPanelLogic::sortedIDs(sortedFans);
    // A different count alone already means the membership changed.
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
            // A meter is updated when its fan's data differs, or for every meter when membership
            // changed, since each one receives the full id list.
            if (found->second->fan() != fan || membersChanged) found->second->setFan(fan, ids);
            continue;
        }
        // Created as a child of the meters button; the meter ignores the mouse, so presses reach
        // the button.
        auto* meter = new FanFlowMeter(engine_, fan, ids, FanFlowMeter::Style::mini, meters_);
        meter->setAttribute(Qt::WA_TransparentForMouseEvents);
        meterByID_.emplace(fan.id, meter);
        membersChanged = true;
    }
    // The same set of meters keeps the existing row order.
    if (!membersChanged) return;
    // The row in id order.
    for (const auto& [id, meter] : meterByID_) meterRow_->removeWidget(meter);
    // Every sorted fan has an entry by now, so at() always finds one.
    for (const FanStatus& fan : sortedFans) meterRow_->addWidget(meterByID_.at(fan.id), 0, Qt::AlignVCenter);
}

}  // namespace brevanto
