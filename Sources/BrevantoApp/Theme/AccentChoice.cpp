/*
 * Maps each accent case to its stored name, display name and colour, and keeps the process-wide
 * current choice in one atomic that any thread may read or write. accent() asks the current choice
 * for its colour on every call, so a changed choice or desktop accent shows at the next read.
 */
#include "BrevantoApp/Theme/AccentChoice.h"

#include <atomic>

#include "Platform/Appearance.h"
#include "Platform/Foundation/RawValue.h"

namespace brevanto::Theme {

namespace {

std::atomic<AccentChoice::Value>& currentChoice() {
    // A function-local static is initialised on first use, thread-safely, and starts as system.
    static std::atomic<AccentChoice::Value> choice{AccentChoice::system};
    return choice;
}

}  // namespace

std::string_view AccentChoice::rawValue() const {
    switch (value_) {
        case system: return "system";
        case sky: return "sky";
        case teal: return "teal";
        case indigo: return "indigo";
        case violet: return "violet";
        case graphite: return "graphite";
    }
    // Reached only when value_ holds a number outside the six cases.
    return "";
}

std::string_view AccentChoice::displayName() const {
    switch (value_) {
        case system: return "System";
        case sky: return "Sky";
        case teal: return "Teal";
        case indigo: return "Indigo";
        case violet: return "Violet";
        case graphite: return "Graphite";
    }
    return "";
}

QColor AccentChoice::color() const {
    switch (value_) {
        case system: {
            const auto desktop = appearance::currentAppearance()->accentColor();
            // The desktop may name no colour or an invalid one, and then the fixed fallback is
            // used.
            return desktop && desktop->isValid() ? desktop->toRgb() : fallbackSystemAccent();
        }
        case sky: return QColor::fromRgbF(0.10f, 0.58f, 0.98f);
        case teal: return QColor::fromRgbF(0.19f, 0.69f, 0.68f);
        case indigo: return QColor::fromRgbF(0.42f, 0.46f, 0.95f);
        case violet: return QColor::fromRgbF(0.64f, 0.45f, 0.94f);
        case graphite: return QColor::fromRgbF(0.55f, 0.57f, 0.60f);
    }
    return fallbackSystemAccent();
}

const std::array<AccentChoice, 6>& AccentChoice::allCases() {
    // Listed in declaration order, so the order matches the enum's values.
    static const std::array<AccentChoice, 6> cases{system, sky, teal, indigo, violet, graphite};
    return cases;
}

std::optional<AccentChoice> AccentChoice::fromRaw(std::string_view raw) { return caseWithRawValue<AccentChoice>(raw); }

// The familiar blue of the default control accent.
QColor fallbackSystemAccent() { return QColor::fromRgbF(0.0f, 0.478f, 1.0f); }

// Relaxed order: only the choice itself is shared, with no other data ordered after it.
AccentChoice currentAccentChoice() { return currentChoice().load(std::memory_order_relaxed); }

void setCurrentAccentChoice(AccentChoice choice) { currentChoice().store(choice.value(), std::memory_order_relaxed); }

QColor accent() { return currentAccentChoice().color(); }

}  // namespace brevanto::Theme
