#include "BrevantoApp/Views/Modes/ModeRow.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "BrevantoApp/Views/Modes/SymbolView.h"

namespace brevanto {

namespace {

// A label of one line that ends in "…" when its text does not fit.
class ElidedLabel final : public ThemedLabel {
public:
    using ThemedLabel::ThemedLabel;

    QSize minimumSizeHint() const override { return {0, ThemedLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color().resolve(this));
        painter.setFont(font());
        QString line = text();
        line.replace(u'\n', u' ').replace(u'\r', u' ').replace(QChar(0x2028), u' ').replace(QChar(0x2029), u' ');
        painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine,
                         fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width()));
    }
};

// The engage part: its children are only drawn; the button takes every click
// and is one element for assistive technologies.
class EngageButton final : public AccessibleButton {
public:
    explicit EngageButton(QWidget* parent) : AccessibleButton(parent) {
        setFocusRingShape(Theme::SurfaceShape::roundedRect(ModeRow::cornerRadius));
        setAccessibleChecked(false);
        setDecorativeChildren(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    // Its parts draw it; the focus ring draws itself.
    void paintEvent(QPaintEvent*) override {}
};

// A part of the engage button that is only drawn. Labels keep the text colour
// of their own: inside a button they would take the button's text colour. The
// button reads them; they say nothing of a new text (the live temperature).
void drawnOnly(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setForegroundRole(QPalette::WindowText);
    hideFromAccessibility(widget);
}

}  // namespace

ModeRow::ModeRow(QWidget* parent)
    : QWidget(parent),
      active_(Theme::Animation::spring(Theme::snappy), 0.0),
      ticker_(
          framesPerSecond, [this] { return active_.isAnimating(Theme::animationNow()); },
          [this] { showActiveProgress(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);

    engage_ = new EngageButton(this);
    auto* label = new QHBoxLayout(engage_);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(spacing);
    chip_ = new SensorIconChip("", SystemColor::secondary(), engage_);
    drawnOnly(chip_);
    label->addWidget(chip_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    name_ = new ElidedLabel(QString(), Theme::rowLabel(), Theme::primary(), engage_);
    drawnOnly(name_);
    column->addWidget(name_);
    auto* detail = new QHBoxLayout();
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(4);
    sensor_ = new ElidedLabel(QString(), Theme::captionSmall(), SystemColor::secondary(), engage_);
    drawnOnly(sensor_);
    temperature_ = new ThemedLabel(QString(), Theme::monospacedDigits(Theme::captionSmall()), SystemColor::secondary(),
                                   engage_);
    drawnOnly(temperature_);
    temperature_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    detail->addWidget(sensor_, 0);
    detail->addWidget(temperature_, 0);
    detail->addStretch(1);
    column->addLayout(detail);
    label->addLayout(column, 1);

    speed_ = new ThemedLabel(QString(), Theme::rowValue(), SystemColor::secondary(), engage_);
    speed_->setContentsMargins(12 - spacing, 0, 0, 0);  // at least 12 before the speed
    drawnOnly(speed_);
    speed_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label->addWidget(speed_, 0, Qt::AlignVCenter);
    checkmark_ = new SymbolView("checkmark.circle.fill", Theme::controlDetailStrong().pixelSize() + 4,
                                ModeColors::accent(), engage_, QFont::DemiBold);
    checkmark_->setReveal(0);
    label->addWidget(checkmark_, 0, Qt::AlignVCenter);
    row->addWidget(engage_, 1);

    edit_ = new SymbolButton("pencil", Theme::controlDetail(), false, this);
    delete_ = new SymbolButton("trash", Theme::controlDetail(), false, this);
    row->addWidget(edit_, 0, Qt::AlignVCenter);
    row->addWidget(delete_, 0, Qt::AlignVCenter);

    CCHoverLighten::install(this, Theme::SurfaceShape::roundedRect(cornerRadius));

    connect(engage_, &QAbstractButton::clicked, this, &ModeRow::engageRequested);
    connect(edit_, &QAbstractButton::clicked, this, &ModeRow::editRequested);
    connect(delete_, &QAbstractButton::clicked, this, &ModeRow::deleteRequested);
}

double ModeRow::activeProgress() const { return active_.value(Theme::animationNow()); }

void ModeRow::showActiveProgress() {
    const double p = activeProgress();
    chip_->setTint(ModeColors::blend(ModeColors::tone(ModeTone::secondary), ModeColors::accent(), p));
    checkmark_->setColor(ModeColors::accent());
    checkmark_->setReveal(p);
}

void ModeRow::apply(const ModeRowState& s) {
    const double target = s.isActive ? 1.0 : 0.0;
    const bool sameMode = applied_ && s.id == state_.id;
    // The user's own changes of the mode shown: a new name, a new speed or sensor.
    const bool renamed = sameMode && s.accessibleName != state_.accessibleName;
    const bool rehinted = sameMode && (s.speedText != state_.speedText || s.sensorName != state_.sensorName);
    // Another mode's state (a row reused as the list scrolls) shows at once.
    if (!sameMode) {
        active_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), target);
    } else if (target != active_.target()) {
        active_.setTarget(target, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    }
    applied_ = true;
    state_ = s;

    chip_->setSymbol(s.symbolName);
    name_->setText(s.name);
    sensor_->setText(s.sensorName);
    temperature_->setText(s.temperatureText);
    temperature_->setColor(ModeColors::tone(s.temperatureTone, s.temperatureCelsius));
    speed_->setText(s.speedText);
    showActiveProgress();

    engage_->setEnabled(s.engageEnabled);
    if (s.engageOpacity < 1.0) {
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(engage_->graphicsEffect());
        if (!dim) {
            dim = new QGraphicsOpacityEffect(engage_);
            engage_->setGraphicsEffect(dim);
        }
        dim->setOpacity(s.engageOpacity);
    } else if (engage_->graphicsEffect()) {
        engage_->setGraphicsEffect(nullptr);
    }
    engage_->setToolTip(s.engageToolTip);
    // Every text is read when asked; the hint holds the live temperature. A
    // mode turned on is told by its state, a rename and a new speed or sensor
    // once by the engage button while the row shows, never by a row that
    // comes to show another mode.
    engage_->setAccessibleLabel(s.accessibleName);
    engage_->setAccessibleHint(s.accessibleHint);
    engage_->setAccessibleValue(s.accessibleValue);
    engage_->setAccessibleChecked(s.isActive);
    edit_->setAccessibleLabel(s.editAccessibleName);
    delete_->setAccessibleLabel(s.deleteAccessibleName);
    if (renamed) accessibility::announce(engage_, QAccessible::NameChanged);
    if (rehinted) accessibility::announce(engage_, QAccessible::DescriptionChanged);
}

}  // namespace brevanto
