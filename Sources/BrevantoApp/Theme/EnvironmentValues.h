#pragma once
// Values a view hands down to every view below it in the same window: the
// backdrop scene, the glass frost and a forced appearance. A view reads the
// nearest value set on itself or an ancestor, stopping at its window (a sheet
// or dialog gets them explicitly, as it does not inherit them); a view that is
// given none sees the default.
#include <QWidget>
#include <optional>

#include "BrevantoApp/Theme/BackdropScene.h"

namespace brevanto::Theme {

enum class ColorScheme { light, dark };

class EnvironmentValues {
public:
    // Default `aurora`.
    static BackdropScene backdropScene(const QWidget* widget);
    // Default 0.0; 0 (none) to 1 (card colour at 85 %).
    static double glassFrost(const QWidget* widget);
    // None unless an appearance is forced on the widget or an ancestor.
    static std::optional<ColorScheme> colorScheme(const QWidget* widget);

    // Sets (or with no value, removes) the value on `widget` for it and the
    // views below it, and schedules their repaint.
    static void setBackdropScene(QWidget* widget, std::optional<BackdropScene> scene);
    static void setGlassFrost(QWidget* widget, std::optional<double> frost);
    static void setColorScheme(QWidget* widget, std::optional<ColorScheme> scheme);
};

}  // namespace brevanto::Theme
