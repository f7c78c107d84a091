#pragma once
// A pop-up picker row of the Settings form: its label at the leading edge
// and the picker at the trailing edge, labelled by the label for assistive
// technologies. The user's pick (also of the entry already shown) arrives as
// picked(index); apply() shows entries and the current one under a signal
// blocker, and with no current entry the picker shows `heldText` unmarked.
// The picker takes the wheel only once focused (a click or Tab); until then
// the wheel scrolls the form. Like a pop-up button it is as wide as its
// longest entry (or held text) and cuts the entry shown only when the row
// leaves it less room than that.
#include <QWidget>

#include <optional>
#include <vector>

#include "BrevantoApp/Views/Components/ThemedComboBox.h"

namespace brevanto {

class ThemedLabel;
struct SettingsChoice;

class SettingsPicker : public QWidget {
    Q_OBJECT
public:
    SettingsPicker(const QString& label, QWidget* parent = nullptr);

    void apply(const std::vector<SettingsChoice>& entries, std::optional<int> current, const QString& heldText = {});

    ThemedComboBox* picker() const { return picker_; }
    ThemedLabel* label() const { return label_; }

signals:
    void picked(int index);

private:
    ThemedLabel* label_;
    ThemedComboBox* picker_;
};

}  // namespace brevanto
