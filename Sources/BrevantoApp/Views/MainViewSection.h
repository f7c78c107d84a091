#pragma once
// The five pages of the main window and the one stored setting through which
// every part of the program selects a page: "selectedSection" (no prefix).
// Writers store a page's lower-case id; readers resolve whatever is stored,
// the title form included, and fall back to the dashboard for anything else.
// The main window's root view names this type `BrevantoMainView::Section`.
#include <QObject>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UserDefaultsWatcher.h"

namespace brevanto {

class MainViewSection {
public:
    enum Value : std::uint8_t { dashboard, sensors, power, modes, settings };

    constexpr MainViewSection(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }       // NOLINT(google-explicit-constructor)

    // The title, also the section's identity: "Dashboard", "Sensors", "Power", "Modes", "Settings".
    std::string_view rawValue() const;
    // The lower-case id writers store: "dashboard", "sensors", ...
    std::string_view storedID() const;
    // The symbol name, looked up each time: the dashboard's gauge, or
    // "speedometer" when the symbol table lacks it.
    std::string_view symbol() const;

    static const std::array<MainViewSection, 5>& allCases();
    // Exact, case-sensitive match of the title.
    static std::optional<MainViewSection> fromRaw(std::string_view raw);
    // A stored id, else a title, else the dashboard; exact comparisons only.
    static MainViewSection resolved(std::string_view persisted);

private:
    Value value_;
};

// The stored setting "selectedSection", shared by the application's section
// shortcuts, the main window, the panel's open buttons and the dashboard's
// links. Each holder has its default for a missing entry ("dashboard", or the
// main view's "Dashboard"); all resolve to the dashboard. `changed()` follows
// every write of the key through the store, wherever it came from.
class SelectedSection final : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view key = "selectedSection";

    SelectedSection(std::shared_ptr<UserDefaults> defaults, std::string defaultText = "dashboard",
                    QObject* parent = nullptr);

    // The stored text, or this holder's default when there is none.
    std::string raw() const;
    // raw(), resolved.
    MainViewSection section() const;
    // Stores the section's id; none (a cleared selection) stores "dashboard".
    void select(std::optional<MainViewSection> section);

signals:
    void changed();

private:
    std::shared_ptr<UserDefaults> defaults_;
    std::string defaultText_;
    UserDefaultsWatcher watcher_;
};

}  // namespace brevanto
