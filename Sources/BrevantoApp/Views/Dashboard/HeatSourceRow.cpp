/*
 * Draws one heat source on the Dashboard: an app icon or a CPU chip, the name, a percentage, an
 * animated share bar, and a Quit link while the pointer or keyboard is on the row. The static
 * steps are pure: percentText and present turn a HeatSource, the hover state and the running
 * application into a Presentation, and quit checks that the process still belongs to the named app
 * before asking the workspace to quit it. reload looks the process up, refreshes the icon only
 * when needed, builds the Presentation and applies it; hover, focus and Quit clicks lead back to
 * reload.
 */
#include "BrevantoApp/Views/Dashboard/HeatSourceRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Dashboard/DashboardCard.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// Names are compared in composed form, so a decomposed accent matches its precomposed letter.
QString nfc(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

// The row for assistive technologies: one element named "<name>, <percent>",
// holding the Quit button while it is shown.
class RowAccessible final : public QAccessibleWidget {
public:
    explicit RowAccessible(HeatSourceRow* row) : QAccessibleWidget(row, QAccessible::StaticText) {}

    // Zero children or one, following showsQuit; index 0 is the only valid index, and any other
    // gives null or -1.
    int childCount() const override { return quitShown() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && quitShown() ? QAccessible::queryAccessibleInterface(row()->quitButton()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return quitShown() && child != nullptr && child->object() == row()->quitButton() ? 0 : -1;
    }
    // Only the name is replaced, with "<name>, <percent>", so a reader hears the share even though
    // the percent label is hidden from accessibility.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return row()->presentation().accessibilityLabel;
        return QAccessibleWidget::text(t);
    }

private:
    HeatSourceRow* row() const { return static_cast<HeatSourceRow*>(widget()); }
    bool quitShown() const { return row()->presentation().showsQuit; }
};

}  // namespace

// ---- the share bar ---------------------------------------------------------------------

HeatShareBar::HeatShareBar(QWidget* parent)
    : QWidget(parent),
      fraction_(Theme::Animation::spring(Theme::smooth)),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are resolved at paint time, so an appearance change only needs a repaint.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void HeatShareBar::setFraction(double fraction) {
    // Non-finite input becomes 0 and any other value is clamped to [0, 1]; for example, 1.4 sets 1
    // and NaN sets 0.
    fraction = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // The first value is set directly without animation, so a new row does not grow from empty;
    // later changes animate toward the new target, and a repeated target leaves any running
    // animation alone.
    if (!hasValue_) {
        hasValue_ = true;
        fraction_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::smooth), fraction);
    } else if (fraction != fraction_.target()) {
        fraction_.setTarget(fraction, Theme::animationNow(), Theme::reduceMotion());
        // The ticker repaints at framesPerSecond only while the value is animating and the bar is
        // visible.
        ticker_.start();
    }
    update();
}

double HeatShareBar::shownFraction() const {
    // Clamped again because a spring animation may pass beyond its target.
    return std::clamp(fraction_.value(Theme::animationNow()), 0.0, 1.0);
}

bool HeatShareBar::isAnimating() const { return fraction_.isAnimating(Theme::animationNow()); }

void HeatShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const auto capsule = [&](const QRectF& r, QColor color) {
        // A radius of half the shorter side gives round ends; for a fill narrower than the bar's
        // height the radius follows the width, so a thin sliver still ends round.
        const double radius = std::min(r.height(), r.width()) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(r, radius, radius);
    };
    QColor trackColor = SystemColor::secondary().resolve(this);
    // Track and fill keep their colours' own alpha, scaled by trackOpacity and fillOpacity.
    trackColor.setAlphaF(float(trackColor.alphaF() * trackOpacity));
    capsule(track, trackColor);
    const double width = track.width() * shownFraction();
    if (width <= 0) return;
    QColor fill = Theme::primary().resolve(this);
    fill.setAlphaF(float(fill.alphaF() * fillOpacity));
    capsule(QRectF(track.left(), track.top(), width, track.height()), fill);
}

// ---- the pure step ---------------------------------------------------------------------

QString HeatSourceRow::percentText(double share) {
    // Rounds half away from zero: a share of 0.125 gives 12.5, shown as "13%"; an infinite or NaN
    // share gives the dash placeholder.
    const double percent = share * 100;
    if (!std::isfinite(percent)) return QStringLiteral("\u2014");
    const double rounded = Format::roundHalfAwayFromZero(percent, 0);
    // A share just below zero rounds to zero, not to "-0".
    return QString::fromStdString(Format::fixed(rounded == 0 ? 0.0 : rounded, 0)) + QStringLiteral("%");
}

// Compares the wanted name, case-insensitively and in composed form, with up to three candidates:
// the localized name, the bundle's name without its extension (a trailing slash removed first),
// and the executable's file name. For example, "/Applications/Editor.app/" yields "Editor".
bool HeatSourceRow::isSameApp(const std::string& name, const workspace::RunningApplication& app) {
    const QString wanted = nfc(QString::fromStdString(name));
    QStringList candidates;
    if (!app.localizedName.empty()) candidates << QString::fromStdString(app.localizedName);
    if (app.bundlePath) {
        QString path = QString::fromStdString(*app.bundlePath);
        // Requiring size > 1 keeps a bare "/" intact.
        if (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
        const QString bundle = QFileInfo(path).completeBaseName();
        if (!bundle.isEmpty()) candidates << bundle;
    }
    if (app.executablePath) {
        const QString executable = QFileInfo(QString::fromStdString(*app.executablePath)).fileName();
        if (!executable.isEmpty()) candidates << executable;
    }
    return std::any_of(candidates.begin(), candidates.end(), [&](const QString& candidate) {
        return QString::compare(nfc(candidate), wanted, Qt::CaseInsensitive) == 0;
    });
}

HeatSourceRow::Presentation HeatSourceRow::present(const HeatSource& source, bool hovering,
                                                   const std::optional<workspace::RunningApplication>& app,
                                                   bool hasIcon) {
    Presentation p;
    p.name = QString::fromStdString(source.name);
    p.percentText = percentText(source.cpuShare);
    // The bar is clamped while the text keeps the raw share, so 1.3 shows "130%" with a full bar.
    p.barFraction = std::isfinite(source.cpuShare) ? std::clamp(source.cpuShare, 0.0, 1.0) : 0.0;
    // A pid below 1, or no running application, means no app icon and no Quit, whatever the hover
    // state.
    const bool running = source.pid >= 1 && app.has_value();
    p.showsAppIcon = running && hasIcon;
    // Agents and background processes are never offered a Quit.
    p.showsQuit = hovering && running && app->activationPolicy == workspace::ActivationPolicy::regular;
    // Both names are built even while the Quit is hidden, so apply can set them on every pass.
    p.quitAccessibleName = QStringLiteral("Quit ") + p.name;
    p.accessibilityLabel = p.name + QStringLiteral(", ") + p.percentText;
    return p;
}

bool HeatSourceRow::quit(const HeatSource& source, workspace::Workspace& workspace) {
    // Returns whether a quit was requested: false for a pid below 1, for no running application,
    // or for one that no longer matches the name.
    if (source.pid < 1) return false;
    const auto app = workspace.runningApplication(source.pid);
    // The process id may belong to another application by now.
    if (!app || !isSameApp(source.name, *app)) return false;
    // True means only that the request was sent; the reload that follows a click rereads the
    // process.
    workspace.requestQuit(source.pid);
    return true;
}

// ---- the widget ------------------------------------------------------------------------

HeatSourceRow::HeatSourceRow(HeatSource source, std::shared_ptr<workspace::Workspace> workspace, QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      workspace_(std::move(workspace)),
      refresh_(this, [this] { reload(); }) {
    // The focus ring traces a rounded rectangle of radius 7 inside the row's bounds.
    FocusRing::install(this, [this] { return FocusRing::inside(QRectF(rect()), Theme::SurfaceShape::roundedRect(7)); });
    installAccessibleInterface<HeatSourceRow, RowAccessible>();
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Tab focus only: a click does not focus the row, while tabbing onto it shows the Quit just as
    // hovering does.
    setFocusPolicy(Qt::TabFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(ringRoom, verticalPadding, ringRoom, verticalPadding);
    row->setSpacing(spacing);

    auto* icon = new QWidget(this);
    icon->setFixedSize(iconFrame, iconFrame);
    appIcon_ = new QLabel(icon);
    // The icon label and the chip share one fixed frame, with the icon centred at iconSide; apply
    // shows only one of them at a time.
    appIcon_->setGeometry((iconFrame - iconSide) / 2, (iconFrame - iconSide) / 2, iconSide, iconSide);
    appIcon_->setScaledContents(true);
    chip_ = new SensorIconChip("cpu", SystemColor::secondary(), icon);
    chip_->move(0, 0);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(columnSpacing);
    auto* nameLine = new QHBoxLayout;
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(nameSpacing);
    name_ = new ShrinkingLabel(QString(), Theme::rowLabel(), Theme::primary(), 1.0, Qt::AlignLeft | Qt::AlignVCenter,
                               this);
    nameLine->addWidget(name_, 1);
    // At least 8 points between the name and what follows it.
    nameLine->addSpacing(std::max(0, minimumGap - nameSpacing));
    quit_ = new DashboardLinkButton(QStringLiteral("Quit"), std::nullopt, 6, 2, this);
    quit_->hide();
    // The filter lets the row see focus moving onto or off its Quit, which the row's own focus
    // events do not report.
    quit_->installEventFilter(this);
    nameLine->addWidget(quit_, 0, Qt::AlignVCenter);
    percent_ = new ThemedLabel(QString(), Theme::captionRole(), SystemColor::secondary(), this);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The row reads the share; the label itself says nothing as it changes.
    hideFromAccessibility(percent_);
    nameLine->addWidget(percent_, 0, Qt::AlignVCenter);
    column->addLayout(nameLine);
    bar_ = new HeatShareBar(this);
    column->addWidget(bar_);
    row->addLayout(column, 1);

    connect(quit_, &QAbstractButton::clicked, this, [this] {
        // The scheduled reload afterwards rereads the process and updates the icon and the Quit.
        quit(source_, *workspace_);
        refresh_.schedule();
    });
    reload();
}

void HeatSourceRow::setSource(HeatSource source) {
    if (source == source_) return;
    source_ = std::move(source);
    refresh();
}

void HeatSourceRow::refresh() { refresh_.run(); }

void HeatSourceRow::reload() {
    std::optional<workspace::RunningApplication> app;
    if (source_.pid >= 1) app = workspace_->runningApplication(source_.pid);
    // pid 0 stands for no running app, so a pid whose process is gone is treated like no pid at
    // all.
    const std::int64_t pid = app ? source_.pid : 0;
    // The icon is fetched again when the pid changes, or when the same app's earlier fetch left
    // the pixmap empty.
    if (pid != iconPid_ || (pid != 0 && appIcon_->pixmap().isNull())) {
        iconPid_ = pid;
        const QImage image = pid != 0 ? workspace_->applicationIcon(pid) : QImage();
        // Scaled to iconSide times the device pixel ratio, keeping the aspect ratio, so the pixmap
        // is sharp on high-density screens.
        appIcon_->setPixmap(image.isNull() ? QPixmap()
                                           : QPixmap::fromImage(image.scaled(iconSide * devicePixelRatio(),
                                                                             iconSide * devicePixelRatio(),
                                                                             Qt::KeepAspectRatio,
                                                                             Qt::SmoothTransformation)));
    }
    // The keyboard in the row (on it or on its Quit) counts as pointing at it.
    const bool focusWithin = hasFocus() || quit_->hasFocus();
    presentation_ = present(source_, hovering_ || focusWithin, app, !appIcon_->pixmap().isNull());
    apply();
}

void HeatSourceRow::apply() {
    const Presentation& p = presentation_;
    name_->setText(p.name);
    percent_->setText(p.percentText);
    bar_->setFraction(p.barFraction);
    appIcon_->setVisible(p.showsAppIcon);
    chip_->setVisible(!p.showsAppIcon);
    // isVisibleTo detects the change even while the row itself is hidden; the accessibility event
    // below is sent only when it is visible.
    if (quit_->isVisibleTo(this) != p.showsQuit) {
        quit_->setVisible(p.showsQuit);
        // Assistive technologies learn that a row in sight gained or lost its button.
        if (isVisible()) {
            QAccessibleEvent changed(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&changed);
        }
    }
    // The row's name, with its share of the heat, and its Quit's are read
    // when asked and never announced.
    quit_->setAccessibleLabel(p.quitAccessibleName);
}

bool HeatSourceRow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    // Hide counts as a leave, so a row hidden under the pointer drops its Quit and shows it again
    // only on a new Enter.
    case QEvent::Hide: {
        // Whether the Quit shows is decided as the row is drawn again.
        const bool hovering = event->type() == QEvent::Enter;
        if (hovering != hovering_) {
            hovering_ = hovering;
            // refresh runs reload at once, so the Quit follows the pointer immediately.
            refresh();
        }
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Read on the next turn, when the focus has settled on its new widget.
        refresh_.schedule();
        break;
    default: break;
    }
    return QWidget::event(event);
}

bool HeatSourceRow::eventFilter(QObject* watched, QEvent* event) {
    // Only focus events on the Quit are acted on, and every event still passes on unfiltered.
    if (watched == quit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        refresh_.schedule();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace brevanto
