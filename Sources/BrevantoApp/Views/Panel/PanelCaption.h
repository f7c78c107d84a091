#pragma once
// The caption over each group of the panel's controls ("Mode", "Custom
// Modes", "Fan speed", "Turbo"): headline text in the secondary colour.
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {

inline ThemedLabel* makePanelCaption(const QString& text, QWidget* parent) {
    return new ThemedLabel(text, Theme::sectionHeader(), SystemColor::secondary(), parent);
}

}  // namespace brevanto
