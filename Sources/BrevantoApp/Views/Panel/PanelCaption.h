#pragma once
// The panel's own text colours for secondary and tertiary text on its bare
// backdrop, and the caption over each group of the panel's controls ("Mode", "Custom
// Modes", "Fan speed", "Turbo"): headline text in that colour.
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {

// Secondary text that lies on the panel's backdrop itself, not on glass (the
// hero's caption, the status line, the group captions, the fixed speed's
// readout, an idle custom-mode row, Quit). The backdrop, drawn without frost
// at the panel's size, is dimmer than the glass the theme's secondary colour
// is held to: black at 66 % reads 4.5:1 on the dimmest light ground any scene
// gives the panel (0.39 in luminance, at its foot), white at 74 % on the
// palest dark one (0.10, a scene's stars aside).
inline const Theme::AdaptiveColor& panelSecondary() {
    static const Theme::AdaptiveColor color{QColor(0, 0, 0, 168), QColor(255, 255, 255, 189)};
    return color;
}

// Tertiary text on the panel's backdrop (the hero's unit), fainter than the
// secondary yet 4.5:1 on the dimmest light ground the hero lies on (0.58 in
// luminance); the theme's tertiary in the dark.
inline const Theme::AdaptiveColor& panelTertiary() {
    static const Theme::AdaptiveColor color{QColor(0, 0, 0, 158), Theme::tertiary().dark};
    return color;
}

inline ThemedLabel* makePanelCaption(const QString& text, QWidget* parent) {
    return new ThemedLabel(text, Theme::sectionHeader(), panelSecondary(), parent);
}

}  // namespace brevanto
