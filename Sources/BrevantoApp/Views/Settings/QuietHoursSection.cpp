#include "BrevantoApp/Views/Settings/QuietHoursSection.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QRegularExpression>
#include <QSignalBlocker>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Components/WheelGuard.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"

namespace brevanto {

namespace Text = SettingsPresenter::Text;

namespace {

// Hours and minutes in the user's own time format, seconds left out.
QString timeFormat() {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Some locales' short form (the C locale's among them) still has seconds
    // and time-zone names; a picker of hour and minute shows neither.
    static const QRegularExpression unwanted(QStringLiteral("[.:,]?\\s*s+(\\.z+)?|\\s*t+"));
    format.remove(unwanted);
    format = format.trimmed();
    if (!format.contains(u'h', Qt::CaseInsensitive) || !format.contains(u'm')) format = QStringLiteral("HH:mm");
    return format;
}

}  // namespace

QuietHoursSection::QuietHoursSection(BrevantoEngine& engine, QWidget* parent)
    : CCModuleCard(Text::quietHours, 16, std::nullopt, parent), engine_(engine) {
    schedule_ = new ThemedSwitch(Text::quietEnabled, Theme::rowLabel(), this);
    addContent(schedule_);
    connect(schedule_, &QAbstractButton::clicked, this, [this](bool on) { engine_.quietHoursEnabled.assign(on); });

    const auto timeRow = [this](const QString& label, ThemedTimeField*& picker) {
        auto* row = new QWidget(this);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        auto* caption = new ThemedLabel(label, Theme::rowLabel(), Theme::primary(), row);
        layout->addWidget(caption, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        picker = new ThemedTimeField(row);
        picker->setDisplayFormat(timeFormat());
        picker->setAccessibleName(label);
        caption->setBuddy(picker);
        WheelGuard::install(picker);
        layout->addWidget(picker, 0, Qt::AlignVCenter);
        addContent(row);
    };
    timeRow(Text::from, from_);
    timeRow(Text::until, until_);
    // A refresh sets the pickers under a signal blocker, so each time that
    // arrives here is one the user made.
    connect(from_, &QTimeEdit::timeChanged, this,
            [this](QTime time) { engine_.quietHoursStart.assign(SettingsPresenter::minutesOfDay(time)); });
    connect(until_, &QTimeEdit::timeChanged, this,
            [this](QTime time) { engine_.quietHoursEnd.assign(SettingsPresenter::minutesOfDay(time)); });

    meeting_ = new ThemedSwitch(Text::meetingQuiet, Theme::rowLabel(), this);
    addContent(meeting_);
    connect(meeting_, &QAbstractButton::clicked, this, [this](bool on) { engine_.meetingQuietEnabled.assign(on); });

    auto* caption = new ThemedLabel(Text::quietCaption, Theme::captionRole(), SystemColor::secondary(), this);
    caption->wrapWords(QSizePolicy::Expanding, QSizePolicy::Minimum);
    addContent(caption);
}

void QuietHoursSection::apply(const QuietHoursSectionState& s) {
    for (auto [toggle, on] : {std::pair{schedule_, s.enabled}, std::pair{meeting_, s.meetingQuiet}}) {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(on);
    }
    for (auto [picker, time] : {std::pair{from_, s.from}, std::pair{until_, s.until}}) {
        const QSignalBlocker blocker(picker);
        // Left alone when it already shows the time: the user may be typing in it.
        if (picker->time() != time) picker->setTime(time);
        picker->setEnabled(s.timesEnabled);
    }
}

}  // namespace brevanto
