/*
 * Gives each section its title, stored id and symbol through switches over the five values, and
 * resolves a stored string back to a section. Stored ids are tried first, then titles, then the
 * dashboard. SelectedSection reads the setting with its own default, resolves it, and writes only
 * ids. Its changed() is forwarded from a watcher of the key.
 */
#include "BrevantoApp/Views/MainViewSection.h"

#include "BrevantoApp/Views/Components/Symbols.h"
#include "Platform/Foundation/RawValue.h"

namespace brevanto {

std::string_view MainViewSection::rawValue() const {
    switch (value_) {
        case dashboard: return "Dashboard";
        case sensors: return "Sensors";
        case power: return "Power";
        case modes: return "Modes";
        case settings: return "Settings";
    }
    // Reached only by a value outside the five cases.
    return "Dashboard";
}

std::string_view MainViewSection::storedID() const {
    switch (value_) {
        case dashboard: return "dashboard";
        case sensors: return "sensors";
        case power: return "power";
        case modes: return "modes";
        case settings: return "settings";
    }
    return "dashboard";
}

std::string_view MainViewSection::symbol() const {
    switch (value_) {
        case dashboard: {
            constexpr std::string_view gauge = "gauge.with.dots.needle.67percent";
            // The table is consulted on every call, so the result follows whatever the table holds
            // at that moment.
            return Symbols::find(gauge) ? gauge : "speedometer";
        }
        case sensors: return "list.bullet.rectangle.fill";
        case power: return "bolt.fill";
        case modes: return "square.grid.2x2.fill";
        case settings: return "gearshape.fill";
    }
    return "speedometer";
}

const std::array<MainViewSection, 5>& MainViewSection::allCases() {
    // Built once on first use, in the enum's order. resolved() walks it in this order.
    static const std::array<MainViewSection, 5> cases{dashboard, sensors, power, modes, settings};
    return cases;
}

std::optional<MainViewSection> MainViewSection::fromRaw(std::string_view raw) {
    return caseWithRawValue<MainViewSection>(raw);
}

// "sensors" matches an id; "Sensors" matches no id but matches a title; "SENSORS" matches neither
// and gives the dashboard.
MainViewSection MainViewSection::resolved(std::string_view persisted) {
    for (const MainViewSection section : allCases()) {
        if (section.storedID() == persisted) return section;
    }
    return fromRaw(persisted).value_or(dashboard);
}

// watcher_ is declared after defaults_, so it is built from the store already moved in.
SelectedSection::SelectedSection(std::shared_ptr<UserDefaults> defaults, std::string defaultText, QObject* parent)
    : QObject(parent),
      defaults_(std::move(defaults)),
      defaultText_(std::move(defaultText)),
      watcher_(defaults_, std::string(key)) {
    connect(&watcher_, &UserDefaultsWatcher::changed, this, &SelectedSection::changed);
}

std::string SelectedSection::raw() const {
    // A stored entry of another kind reads as missing.
    return defaults_->optionalString(key).value_or(defaultText_);
}

MainViewSection SelectedSection::section() const { return MainViewSection::resolved(raw()); }

void SelectedSection::select(std::optional<MainViewSection> section) {
    // A cleared selection stores the dashboard's id, never the title form.
    defaults_->setString(key, std::string(section.value_or(MainViewSection::dashboard).storedID()));
}

}  // namespace brevanto
