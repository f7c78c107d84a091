#include "BrevantoApp/Views/Settings/SettingsPicker.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/WheelGuard.h"
#include "BrevantoApp/Views/Settings/SettingsPresenter.h"

namespace brevanto {

SettingsPicker::SettingsPicker(const QString& label, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(12);
    label_ = new ThemedLabel(label, Theme::rowLabel(), Theme::primary(), this);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    picker_ = new ThemedComboBox(this);
    picker_->setAccessibleName(label);
    // The label names the picker for assistive technologies (on this desktop
    // a picker's own name is the entry it shows).
    label_->setBuddy(picker_);
    WheelGuard::install(picker_);
    row->addWidget(picker_, 0, Qt::AlignVCenter);
    connect(picker_, &QComboBox::activated, this, &SettingsPicker::picked);
}

void SettingsPicker::apply(const std::vector<SettingsChoice>& entries, std::optional<int> current,
                           const QString& heldText) {
    const QSignalBlocker blocker(picker_);
    bool same = picker_->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < picker_->count(); ++i) same = picker_->itemText(i) == entries[std::size_t(i)].title;
    if (!same) {
        picker_->clear();
        for (const SettingsChoice& entry : entries) picker_->addItem(entry.title);
    }
    if (picker_->placeholderText() != heldText) {
        picker_->setPlaceholderText(heldText);
        // The held text counts towards the picker's width, and QComboBox
        // does not ask its row for a new one while nothing is current.
        picker_->updateGeometry();
    }
    picker_->setCurrentIndex(current.value_or(-1));
}

}  // namespace brevanto
