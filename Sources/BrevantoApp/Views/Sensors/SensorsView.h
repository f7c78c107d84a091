#pragma once
// The Sensors page of the main window. Two scopes: "Essentials", the engine's
// fixed device-sensor list with expandable history rows, and "All Sensors",
// every discovered sensor grouped by class under a "Pinned" group, with a
// search over names and keys and a context menu to pin or unpin a sensor.
//
// The scope is the page's own stored setting ("com.brevanto.showAllSensors",
// Essentials by default); typing a search shows all sensors whatever the
// scope, and clearing it returns to the stored scope. The search and the
// expanded Essentials row live with the page: a new page starts with neither.
// The search is a plain, case-insensitive substring match over names and keys
// (spaces inside it count); names and the search are shown as plain text. A
// changed search shows the list from its top, the first match in sight.
//
// The page follows the engine's sensor lists, pins and display settings; while
// hidden it does no work and catches up when shown again. Its search field
// sits above the list; the main window takes it into its toolbar
// (takeSearchField()). With the whole list chosen and nothing in it (a
// search that matches nothing, or no sensor of a listed class) the page says
// there are no results.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/KeyedRows.h"
#include "BrevantoApp/Views/Components/SearchField.h"
#include "BrevantoApp/Views/Sensors/SensorRow.h"
#include "BrevantoShared/DeviceSensorMap.h"
#include "BrevantoShared/SensorModels.h"
#include "Platform/Foundation/UserDefaults.h"

class QScrollArea;
class QVBoxLayout;
class QStackedWidget;

namespace brevanto {

class SegmentedPicker;
class CCSpinningSymbol;
class DeviceSensorRow;
class ThemedLabel;

// A centred symbol, title and description: the page's "nothing to show".
class EmptyContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int glyphSize = 40;
    explicit EmptyContentView(QWidget* parent = nullptr);
    void setContent(const std::string& symbol, const QString& title, const QString& description);
    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* descriptionLabel() const { return description_; }

private:
    CCSpinningSymbol* symbol_;
    ThemedLabel* title_;
    ThemedLabel* description_;
};

// A group's header in the full list: its title and its number of sensors.
class SensorGroupHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 6;
    static constexpr int above = 12;
    static constexpr int below = 4;
    explicit SensorGroupHeader(QWidget* parent = nullptr);
    void setGroup(const QString& title, std::size_t count);
    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* countLabel() const { return count_; }

private:
    ThemedLabel* title_;
    ThemedLabel* count_;
};

class SensorsView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::string_view showAllKey = "com.brevanto.showAllSensors";
    static constexpr int outerMargin = 24;
    static constexpr int padding = 28;
    static constexpr int spacing = 16;
    static constexpr double cornerRadius = 20;

    struct Group {
        QString title;
        std::vector<SMCSensor> sensors;
        bool operator==(const Group&) const = default;
    };

    enum class Content { notDiscovered, essentials, allSensors };

    // What the page shows, from these inputs.
    struct Inputs {
        bool hasDiscoveredSensors = false;
        bool smcAvailable = false;
        bool showAll = false;
        QString query;
        std::size_t deviceReadingCount = 0;
        bool fahrenheit = false;
        const std::vector<SMCSensor>* allSensors = nullptr;
        const std::set<std::string>* pinned = nullptr;
    };
    struct Presentation {
        QString title;
        QString countText;
        bool showsScopePicker = true;
        Content content = Content::notDiscovered;
        QString emptyTitle;
        QString emptyDescription;
        std::vector<Group> groups;  // All Sensors and searches
        bool showsNoResults = false;
        QString noResultsTitle;
        bool operator==(const Presentation&) const = default;
    };

    // The query without white space at either end is not empty.
    static bool searching(const QString& query);
    // The All Sensors groups: the sensors matching the query (all without
    // one), "Pinned" first with the pinned ones, then by class (Temperature,
    // Power, Voltage, Current, Fans; other sensors only when pinned), each
    // sorted by name, empty groups left out.
    static std::vector<Group> rawGroups(const std::vector<SMCSensor>& allSensors,
                                        const std::set<std::string>& pinnedKeys, const QString& query);
    // The sensors of `from` (in order) whose key is not among `pinned`'s keys.
    static std::vector<SMCSensor> unpinned(const std::vector<SMCSensor>& from, const std::vector<SMCSensor>& pinned);
    // Sorts by name: the canonically composed names' code points, stable.
    static void sortByName(std::vector<SMCSensor>& sensors);
    // "14 key readings · °C" in Essentials; else "<shown> of <all>".
    static QString countText(bool showAll, bool searching, std::size_t deviceReadingCount, bool fahrenheit,
                             const std::vector<Group>& groups, std::size_t allSensorCount);
    static Presentation present(const Inputs& inputs);

    // Over the engine, which must outlive the page; the scope is stored in `defaults`.
    explicit SensorsView(BrevantoEngine& engine,
                         std::shared_ptr<UserDefaults> defaults = UserDefaults::standardShared(),
                         QWidget* parent = nullptr);

    // Reads the engine now (also while hidden).
    void refresh();
    const Presentation& presentation() const { return presentation_; }
    const QString& query() const { return query_; }
    // What typing in the search field does.
    void setQuery(const QString& query);
    bool showAll() const { return showAll_; }
    const std::optional<std::string>& expandedSensorID() const { return expandedSensorID_; }

    // None once a caller that took it destroyed it.
    SearchField* searchField() const { return search_; }
    // Removes the search field from the page (the caller places it, and
    // destroys it with the page); it keeps searching the page.
    SearchField* takeSearchField();

    // The parts, for tests.
    ThemedLabel* titleLabel() const { return title_; }
    ThemedLabel* countLabel() const { return count_; }
    SegmentedPicker* scopePicker() const { return scope_; }
    EmptyContentView* emptyView() const { return empty_; }
    EmptyContentView* noResultsView() const { return noResults_; }
    QScrollArea* essentialsList() const { return essentialsScroll_; }
    QScrollArea* rawList() const { return rawScroll_; }
    std::vector<DeviceSensorRow*> essentialsRows() const;
    // The full list's rows and group headers in order.
    std::vector<SensorRow*> rawRows() const;
    std::vector<SensorGroupHeader*> groupHeaders() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void applyEssentials();
    void applyRaw();

    BrevantoEngine& engine_;
    std::shared_ptr<UserDefaults> defaults_;
    QString query_;
    // The search the full list last showed.
    QString listedQuery_;
    std::optional<std::string> expandedSensorID_;
    bool showAll_ = false;
    bool stale_ = false;
    Presentation presentation_;

    QPointer<SearchField> search_;
    QVBoxLayout* outer_;
    ThemedLabel* title_;
    ThemedLabel* count_;
    SegmentedPicker* scope_;
    QStackedWidget* stack_;
    EmptyContentView* empty_;
    QScrollArea* essentialsScroll_;
    std::unique_ptr<KeyedRows> essentials_;
    QScrollArea* rawScroll_;
    // Keyed "h:<title>" for a group header, "r:<id>:<n>" for the n-th row of a sensor id.
    std::unique_ptr<KeyedRows> raw_;
    EmptyContentView* noResults_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
