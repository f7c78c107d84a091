#include "BrevantoApp/Theme/EnvironmentValues.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace brevanto::Theme {

namespace {

constexpr const char* kBackdropScene = "brevanto.backdropScene";
constexpr const char* kGlassFrost = "brevanto.glassFrost";
constexpr const char* kColorScheme = "brevanto.colorScheme";

// The widgets that hold a value under each name. Views read these values on
// every paint; asking each ancestor for a dynamic property by name is a
// string search through its class's properties, so a lookup only asks the
// widgets known to hold one.
std::unordered_set<const QWidget*>& holders(const char* name) {
    static std::unordered_map<const char*, std::unordered_set<const QWidget*>> byName;
    return byName[name];
}

// The nearest value under `name` from `widget` up to its window.
QVariant lookup(const QWidget* widget, const char* name) {
    const std::unordered_set<const QWidget*>& holding = holders(name);
    if (holding.empty()) return {};
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (holding.count(w)) {
            const QVariant value = w->property(name);
            if (value.isValid()) return value;
        }
        if (w->isWindow()) break;
    }
    return {};
}

void assign(QWidget* widget, const char* name, const QVariant& value) {
    if (widget == nullptr || widget->property(name) == value) return;
    widget->setProperty(name, value);
    std::unordered_set<const QWidget*>& holding = holders(name);
    if (value.isValid()) {
        if (holding.insert(widget).second) {
            QObject::connect(widget, &QObject::destroyed, [widget, name] { holders(name).erase(widget); });
        }
    } else {
        holding.erase(widget);
    }
    // Every view below reads the value when it paints. The widget's own
    // update does not reach a child that paints opaquely over it (a sheet's
    // backdrop covers the whole sheet), so each view below is updated too.
    widget->update();
    for (QWidget* child : widget->findChildren<QWidget*>()) child->update();
}

}  // namespace

BackdropScene EnvironmentValues::backdropScene(const QWidget* widget) {
    const QVariant value = lookup(widget, kBackdropScene);
    if (!value.isValid()) return BackdropScene::aurora;
    return static_cast<BackdropScene::Value>(value.toInt());
}

double EnvironmentValues::glassFrost(const QWidget* widget) {
    const QVariant value = lookup(widget, kGlassFrost);
    return value.isValid() ? value.toDouble() : 0.0;
}

std::optional<ColorScheme> EnvironmentValues::colorScheme(const QWidget* widget) {
    const QVariant value = lookup(widget, kColorScheme);
    if (!value.isValid()) return std::nullopt;
    return static_cast<ColorScheme>(value.toInt());
}

void EnvironmentValues::setBackdropScene(QWidget* widget, std::optional<BackdropScene> scene) {
    assign(widget, kBackdropScene, scene ? QVariant(int(scene->value())) : QVariant());
}

// The frost is an opacity factor: out-of-range values are held to 0…1 and a
// value that is not a number counts as none.
void EnvironmentValues::setGlassFrost(QWidget* widget, std::optional<double> frost) {
    QVariant value;
    if (frost) value = std::isnan(*frost) ? 0.0 : std::clamp(*frost, 0.0, 1.0);
    assign(widget, kGlassFrost, value);
}

void EnvironmentValues::setColorScheme(QWidget* widget, std::optional<ColorScheme> scheme) {
    assign(widget, kColorScheme, scheme ? QVariant(int(*scheme)) : QVariant());
}

}  // namespace brevanto::Theme
