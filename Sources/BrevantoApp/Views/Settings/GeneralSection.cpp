/*
 * Builds the General card once: four switches, a hidden login-item error, the accent row of
 * swatches, the backdrop picker and the glass slider. Each control writes its own BrevantoEngine
 * setting when the user changes it, except Start at Login, whose clicks leave as
 * loginItemRequested. apply() then shows the presenter's GeneralSectionState with signals blocked
 * and leaves the glass slider alone while it is dragged.
 */
#include "BrevantoApp/Views/Settings/GeneralSection.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/BackdropScenePicker.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Settings/AccentSwatch.h"
#include "BrevantoApp/Views/Settings/FormSlider.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"
#include "BrevantoApp/Views/Settings/SettingsSliderRow.h"
#include "Platform/ApplicationActivation.h"

namespace brevanto {

namespace Text = SettingsPresenter::Text;

GeneralSection::GeneralSection(BrevantoEngine& engine, QWidget* parent)
    : CCModuleCard(Text::general, 16, std::nullopt, parent), engine_(engine) {
    startAtLogin_ = new ThemedSwitch(Text::startAtLogin, Theme::rowLabel(), this);
    addContent(startAtLogin_);
    // Forwarded, not written: the engine isn't touched here, and apply() later shows the switch
    // state and any error text.
    connect(startAtLogin_, &QAbstractButton::clicked, this, &GeneralSection::loginItemRequested);

    loginItemError_ = new ThemedLabel(QString(), Theme::captionRole(), Theme::warningTextColor(), this);
    loginItemError_->wrapWords(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Hidden until apply() receives an error.
    loginItemError_->hide();
    addContent(loginItemError_);

    dockIcon_ = new ThemedSwitch(Text::showDockIcon, Theme::rowLabel(), this);
    addContent(dockIcon_);
    connect(dockIcon_, &QAbstractButton::clicked, this, [this](bool on) {
        engine_.showDockIcon.assign(on);
        // Changed while the form is shown: the taskbar follows at once.
        activation::applicationActivation()->setActivationPolicy(on ? activation::ActivationPolicy::regular
                                                                    : activation::ActivationPolicy::accessory);
    });

    fahrenheit_ = new ThemedSwitch(Text::useFahrenheit, Theme::rowLabel(), this);
    addContent(fahrenheit_);
    connect(fahrenheit_, &QAbstractButton::clicked, this, [this](bool on) { engine_.useFahrenheit.assign(on); });

    precise_ = new ThemedSwitch(Text::precise, Theme::rowLabel(), this);
    addContent(precise_);
    connect(precise_, &QAbstractButton::clicked, this, [this](bool on) { engine_.preciseTemperatures.assign(on); });

    // "Accent" and the swatches; the whole row carries the tooltip.
    accentRow_ = new QWidget(this);
    // Escaped so the tooltip text shows literally and isn't read as rich text.
    accentRow_->setToolTip(Text::accentToolTip.toHtmlEscaped());
    accentRow_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* accentLayout = new QHBoxLayout(accentRow_);
    accentLayout->setContentsMargins(0, 2, 0, 2);
    // The swatches' frames keep room for the focus ring: their buttons stand 10 points apart.
    accentLayout->setSpacing(swatchSpacing - 2 * AccentSwatch::focusMargin);
    accentLayout->addWidget(new ThemedLabel(Text::accent, Theme::rowLabel(), Theme::primary(), accentRow_), 0,
                            Qt::AlignVCenter);
    // The stretch keeps "Accent" at the leading edge and the swatches together at the trailing
    // edge.
    accentLayout->addStretch(1);
    for (const Theme::AccentChoice choice : Theme::AccentChoice::allCases()) {
        // Sized explicitly because a string_view need not end in a null.
        const QString name =
            QString::fromUtf8(choice.displayName().data(), static_cast<qsizetype>(choice.displayName().size()));
        auto* swatch = new AccentSwatch(name, choice.color(), accentRow_);
        // Named as an accent: the backdrop's scenes share some of the names.
        swatch->setAccessibleName(Text::accentSwatchName(name));
        accentLayout->addWidget(swatch, 0, Qt::AlignVCenter);
        // Kept in allCases() order; apply() pairs swatches with the state's list by index.
        swatches_.push_back(swatch);
        // Assigned also when it is the choice already.
        connect(swatch, &QAbstractButton::clicked, this, [this, choice] { engine_.accentChoice.assign(choice); });
    }
    addContent(accentRow_);

    // Takes the engine itself and isn't updated by apply().
    backdrop_ = new BackdropScenePicker(engine_, this);
    addContent(backdrop_);

    // "Glass", then the slider between "Clear" and "Frosted".
    auto* glassRow = new QWidget(this);
    glassRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* glassLayout = new QHBoxLayout(glassRow);
    glassLayout->setContentsMargins(0, SettingsSliderRow::verticalPadding, 0, SettingsSliderRow::verticalPadding);
    glassLayout->setSpacing(8);
    auto* glassLabel = new ThemedLabel(Text::glass, Theme::rowLabel(), Theme::primary(), glassRow);
    glassLabel->setMinimumWidth(SettingsSliderRow::labelWidth);
    glassLayout->addWidget(glassLabel, 0, Qt::AlignVCenter);
    glassLayout->addWidget(new ThemedLabel(Text::glassClear, Theme::captionRole(), SystemColor::secondary(), glassRow),
                           0, Qt::AlignVCenter);
    // No step over 0...1: arrow keys move it by 0.01, pages by 0.1.
    glass_ = new FormSlider(0, 1, std::nullopt, glassRow);
    glass_->setAccessibleName(Text::glassAccessible);
    // The buddy ties the "Glass" label to the slider rather than to the "Clear" text beside it.
    glassLabel->setBuddy(glass_);
    // Stretch 1: the slider takes all the width the labels leave.
    glassLayout->addWidget(glass_, 1, Qt::AlignVCenter);
    glassLayout->addWidget(
        new ThemedLabel(Text::glassFrosted, Theme::captionRole(), SystemColor::secondary(), glassRow), 0,
        Qt::AlignVCenter);
    addContent(glassRow);
    connect(glass_, &FormSlider::valueEdited, this, [this](double frost) { engine_.glassFrost.assign(frost); });
}

void GeneralSection::apply(const GeneralSectionState& s) {
    for (ThemedSwitch* toggle : {startAtLogin_, dockIcon_, fahrenheit_, precise_}) {
        const QSignalBlocker blocker(toggle);
        // Picks each switch's value from the state by identity; the last branch serves precise_
        // only because it is the one switch left in the list.
        const bool on = toggle == startAtLogin_ ? s.startAtLogin
                        : toggle == dockIcon_   ? s.showDockIcon
                        : toggle == fahrenheit_ ? s.useFahrenheit
                                                : s.preciseTemperatures;
        toggle->setChecked(on);
    }
    // Text and visibility come from the same optional: an error is shown with its text, while no
    // error clears and hides the label.
    loginItemError_->setText(s.loginItemError.value_or(QString()));
    loginItemError_->setVisible(s.loginItemError.has_value());
    // Only as many pairs as both lists have; extra swatches or extra states are left untouched.
    for (std::size_t i = 0; i < swatches_.size() && i < s.accentSwatches.size(); ++i) {
        swatches_[i]->setColor(s.accentSwatches[i].color);
        // A change of selection fades the swatch's ring in or out.
        swatches_[i]->setSelected(s.accentSwatches[i].selected);
    }
    // Not moved mid-drag, so the knob stays under the pointer; the accessible text updates either
    // way.
    if (!glass_->isDragging()) glass_->setValue(s.glassFrost.value);
    glass_->setAccessibleValueText(s.glassFrost.accessibleValue);
}

}  // namespace brevanto
