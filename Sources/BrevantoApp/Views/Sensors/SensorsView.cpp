/*
 * Builds the Sensors page: static pure steps turn the engine's sensor list, pins, the query and
 * the scope into a Presentation value, and the widget applies that value to its labels, its scope
 * picker and a stack of four pages (empty view, Essentials list, full grouped list, no-results
 * view). Engine changes, scope picks and typing all go through one refresh_, which reloads at once
 * while visible and otherwise marks the page stale for showEvent. reload() stores present()'s
 * result in presentation_ before applyRaw() reads its groups, so that order must hold. Both lists
 * are KeyedRows: setOrder gets the keys and a factory, then each row is looked up by key and
 * updated.
 */
#include "BrevantoApp/Views/Sensors/SensorsView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <array>
#include <numeric>
#include <utility>

#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/PageScrollArea.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/WrappingLabel.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

constexpr int kHeaderSpacing = 10;
constexpr int kSearchWidth = 240;

struct ClassGroup {
    SensorClass sensorClass;
    const char* title;
};
// Order of the class groups in the full list; rawGroups places unpinned sensors only into these
// five, so a sensor of any other class is listed only when pinned.
constexpr std::array<ClassGroup, 5> kClassGroups{{{SensorClass::temperature, "Temperature"},
                                                  {SensorClass::power, "Power"},
                                                  {SensorClass::voltage, "Voltage"},
                                                  {SensorClass::current, "Current"},
                                                  {SensorClass::fan, "Fans"}}};

// Count text for the group headers and the page's count label, formatted by Format::integer after
// widening to long long.
QString number(std::size_t n) { return QString::fromStdString(Format::integer(static_cast<long long>(n))); }

// QScrollArea::setWidget takes ownership of the content, so the caller keeps only the returned
// scroll area and the KeyedRows built on the content.
QScrollArea* makeScrollArea(QWidget* content, QWidget* parent) {
    auto* scroll = makePageScrollArea(parent);
    scroll->setWidget(content);
    // The plate's glass shows through (setWidget() made the content opaque).
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

// ---- small parts -------------------------------------------------------------------------

EmptyContentView::EmptyContentView(QWidget* parent) : QWidget(parent) {
    // The stretches above and below centre the symbol and both labels vertically in whatever
    // height the stack gives this view.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addStretch(1);
    QFont glyph = Theme::bannerGlyph();
    glyph.setPixelSize(glyphSize);
    glyph.setWeight(QFont::Normal);
    // Starts on the "sensor" symbol; setContent switches it to each caller's symbol name.
    symbol_ = new CCSpinningSymbol("sensor", 0, glyph, SystemColor::secondary(), this);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    // The title may quote the user's search: a long word of it breaks rather than runs past the page.
    title_ = new WrappingLabel(QString(), Theme::panelTitle(), Theme::primary(), this);
    description_ = new ThemedLabel(QString(), Theme::stateSubtitle(), SystemColor::secondary(), this);
    // Both labels centre their lines and wrap, so a long title or description makes the view
    // taller rather than wider.
    for (ThemedLabel* label : {title_, description_}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addStretch(1);
}

// Only updates the three parts; reload() calls this and then picks the view as the stack's current
// page.
void EmptyContentView::setContent(const std::string& symbol, const QString& title, const QString& description) {
    symbol_->setSystemName(symbol);
    title_->setText(title);
    description_->setText(description);
}

SensorGroupHeader::SensorGroupHeader(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    // The larger gap above (12) sets one group off from the previous group's rows, and the smaller
    // one below (4) keeps the title close to its first row.
    row->setContentsMargins(0, above, 0, below);
    row->setSpacing(spacing);
    title_ = new ThemedLabel(QString(), Theme::sectionHeader(), Theme::primary(), this);
    // Monospaced digits keep counts with the same number of digits at the same width.
    count_ = new ThemedLabel(QString(), Theme::monospacedDigits(Theme::sectionHeader()), SystemColor::tertiary(), this);
    row->addWidget(title_);
    row->addWidget(count_);
    row->addStretch(1);
}

void SensorGroupHeader::setGroup(const QString& title, std::size_t count) {
    title_->setText(title);
    count_->setText(number(count));
}

// ---- the pure step -----------------------------------------------------------------------

bool SensorsView::searching(const QString& query) { return !query.trimmed().isEmpty(); }

// Each name's key is built once: composed to NFC so a precomposed and a decomposed accent compare
// equal, then split into UCS-4 code points that compare by value, not by locale; for example "Fan"
// sorts before "fan" because 'F' (70) is below 'f' (102).
void SensorsView::sortByName(std::vector<SMCSensor>& sensors) {
    std::vector<QList<uint>> keys;
    keys.reserve(sensors.size());
    for (const auto& sensor : sensors) {
        keys.push_back(QString::fromStdString(sensor.name).normalized(QString::NormalizationForm_C).toUcs4());
    }
    // Indices are sorted rather than sensors, so each key stays tied to its sensor; stable_sort
    // keeps sensors with equal names in their incoming order.
    std::vector<std::size_t> order(sensors.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::lexicographical_compare(keys[a].begin(), keys[a].end(), keys[b].begin(), keys[b].end());
    });
    std::vector<SMCSensor> sorted;
    sorted.reserve(sensors.size());
    // Each index appears once in order, so every sensor is moved out exactly once before the whole
    // vector is replaced.
    for (const std::size_t i : order) sorted.push_back(std::move(sensors[i]));
    sensors = std::move(sorted);
}

// Matches by key only; the string_views point into pinned's keys, which stay valid for the call
// since pinned is not changed. Every sensor in `from` with a pinned key is dropped, repeats
// included.
std::vector<SMCSensor> SensorsView::unpinned(const std::vector<SMCSensor>& from, const std::vector<SMCSensor>& pinned) {
    std::set<std::string_view> keys;
    for (const auto& sensor : pinned) keys.insert(sensor.key);
    std::vector<SMCSensor> rest;
    for (const auto& sensor : from) {
        if (!keys.contains(sensor.key)) rest.push_back(sensor);
    }
    return rest;
}

std::vector<SensorsView::Group> SensorsView::rawGroups(const std::vector<SMCSensor>& allSensors,
                                                       const std::set<std::string>& pinnedKeys,
                                                       const QString& query) {
    // A plain text to look for, never a pattern; lower-casing is the same in every locale.
    const QString q = query.trimmed().toLower();
    std::vector<SMCSensor> base;
    // An empty or blank query keeps every sensor; otherwise a sensor stays when its lower-cased
    // name or key contains the trimmed, lower-cased query, so " FAN " keeps a sensor named "Left
    // fan".
    if (q.isEmpty()) {
        base = allSensors;
    } else {
        for (const auto& sensor : allSensors) {
            if (QString::fromStdString(sensor.name).toLower().contains(q) ||
                QString::fromStdString(sensor.key).toLower().contains(q)) {
                base.push_back(sensor);
            }
        }
    }
    // Pinned sensors are taken from the filtered base, so a search leaves out pinned sensors that
    // don't match, and a pinned key with no sensor adds nothing.
    std::vector<SMCSensor> pinned;
    for (const auto& sensor : base) {
        if (pinnedKeys.contains(sensor.key)) pinned.push_back(sensor);
    }
    sortByName(pinned);
    std::vector<Group> groups;
    // Computed before pinned is moved into its group, because unpinned reads pinned's keys.
    const std::vector<SMCSensor> rest = unpinned(base, pinned);
    if (!pinned.empty()) groups.push_back({QStringLiteral("Pinned"), std::move(pinned)});
    // Each unpinned sensor goes to the group of its class, so no sensor is listed under both
    // Pinned and a class.
    for (const ClassGroup& group : kClassGroups) {
        std::vector<SMCSensor> members;
        for (const auto& sensor : rest) {
            if (sensor.sensorClass == group.sensorClass) members.push_back(sensor);
        }
        if (members.empty()) continue;
        sortByName(members);
        groups.push_back({QString::fromLatin1(group.title), std::move(members)});
    }
    return groups;
}

// Essentials without a search shows the device reading count and unit, e.g. 14 readings in Celsius
// give "14 key readings · °C"; otherwise the sensors in the groups are counted against the whole
// list, e.g. 3 matches of 120 give "3 of 120".
QString SensorsView::countText(bool showAll, bool isSearching, std::size_t deviceReadingCount, bool fahrenheit,
                               const std::vector<Group>& groups, std::size_t allSensorCount) {
    if (!showAll && !isSearching) {
        return number(deviceReadingCount) + QStringLiteral(" key readings \u00B7 ") +
               (fahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C"));
    }
    // Since rest excludes pinned sensors, this sum counts each listed sensor once.
    std::size_t shown = 0;
    for (const auto& group : groups) shown += group.sensors.size();
    return number(shown) + QStringLiteral(" of ") + number(allSensorCount);
}

SensorsView::Presentation SensorsView::present(const Inputs& in) {
    // Null sensor or pin pointers in the inputs stand for empty collections through these statics,
    // so present() never dereferences null.
    static const std::vector<SMCSensor> noSensors;
    static const std::set<std::string> noPins;
    const std::vector<SMCSensor>& all = in.allSensors != nullptr ? *in.allSensors : noSensors;
    const std::set<std::string>& pinned = in.pinned != nullptr ? *in.pinned : noPins;
    const bool isSearching = searching(in.query);
    // A search always shows the whole list whatever the stored scope; Essentials is shown only
    // with no search and showAll off.
    const bool wholeList = in.showAll || isSearching;

    Presentation p;
    p.title = wholeList ? QStringLiteral("All Sensors") : QStringLiteral("Essentials");
    p.showsScopePicker = !isSearching;
    // Groups are built only for the whole list; in Essentials they stay empty and countText uses
    // the device reading count instead.
    if (wholeList) p.groups = rawGroups(all, pinned, in.query);
    p.countText = countText(in.showAll, isSearching, in.deviceReadingCount, in.fahrenheit, p.groups, all.size());
    // Undiscovered sensors outrank both scopes: title, count and groups are still set, but the
    // empty view is chosen, and its description depends on whether the SMC is available.
    if (!in.hasDiscoveredSensors) {
        p.content = Content::notDiscovered;
        p.emptyTitle = QStringLiteral("No sensors discovered");
        p.emptyDescription = in.smcAvailable ? QStringLiteral("Discovery hasn't finished yet.")
                                             : QStringLiteral("Couldn't open the SMC.");
    } else {
        p.content = wholeList ? Content::allSensors : Content::essentials;
    }
    // The whole list with nothing in it says so, with or without a search.
    p.showsNoResults = p.content == Content::allSensors && p.groups.empty();
    if (p.showsNoResults) {
        // The check is on the untrimmed query, so with showAll on, a query of only spaces is
        // quoted in the title as typed.
        p.noResultsTitle = in.query.isEmpty()
                               ? QStringLiteral("No Results")
                               : QStringLiteral("No Results for \u201C") + in.query + QStringLiteral("\u201D");
    }
    return p;
}

// ---- the widget --------------------------------------------------------------------------

SensorsView::SensorsView(BrevantoEngine& engine, std::shared_ptr<UserDefaults> defaults, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      defaults_(std::move(defaults)),
      refresh_(this, [this] {
          // Nothing is done while the page is off screen; it catches up when shown.
          if (isVisible()) {
              reload();
          } else {
              // showEvent sees stale_ and reloads once the page is shown again.
              stale_ = true;
          }
      }) {
    setWindowTitle(QStringLiteral("Sensors"));
    setAttribute(Qt::WA_NoSystemBackground);
    // The stored scope is read once here; from then on showAll_ holds it and each pick writes it
    // back.
    showAll_ = defaults_->boolean(showAllKey);

    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(outerMargin, outerMargin, outerMargin, outerMargin);
    outer_->setSpacing(12);

    // Right-aligned above the plate until takeSearchField lets a caller move it elsewhere.
    search_ = new SearchField(QStringLiteral("Search all sensors"), this);
    search_->setFixedWidth(kSearchWidth);
    outer_->addWidget(search_, 0, Qt::AlignRight);

    auto* plate = new Theme::ContentPlate(cornerRadius, this);
    auto* column = new QVBoxLayout(plate);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(kHeaderSpacing);
    title_ = new ThemedLabel(QString(), Theme::panelTitle(), Theme::primary(), plate);
    count_ = new ThemedLabel(QString(), Theme::monospacedDigits(Theme::captionRole()), SystemColor::secondary(), plate);
    scope_ = new SegmentedPicker(QStringLiteral("Scope"), {QStringLiteral("Essentials"), QStringLiteral("All")}, plate);
    // Removed while searching, its height kept: the title and the list stay
    // where they are as a search starts and ends.
    QSizePolicy scopePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    scopePolicy.setRetainSizeWhenHidden(true);
    scope_->setSizePolicy(scopePolicy);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addWidget(count_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(scope_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // Stack pages in order: empty view, Essentials scroll area, full-list scroll area, no-results
    // view; reload() picks pages by widget, not by index.
    stack_ = new QStackedWidget(plate);
    empty_ = new EmptyContentView(stack_);
    stack_->addWidget(empty_);

    auto* essentials = new QWidget;
    // The content widget has no parent until makeScrollArea gives it to the scroll area; the page
    // owns the KeyedRows that fills it.
    essentials_ = std::make_unique<KeyedRows>(essentials, KeyedRows::MakeDivider{}, true);
    essentialsScroll_ = makeScrollArea(essentials, stack_);
    stack_->addWidget(essentialsScroll_);

    auto* raw = new QWidget;
    raw_ = std::make_unique<KeyedRows>(raw, KeyedRows::MakeDivider{}, true);
    rawScroll_ = makeScrollArea(raw, stack_);
    stack_->addWidget(rawScroll_);
    // A page of its own in place of the list, so it is read as shown.
    noResults_ = new EmptyContentView(stack_);
    stack_->addWidget(noResults_);
    column->addWidget(stack_, 1);
    outer_->addWidget(plate, 1);

    // Only the user's typing and picking change the page's state.
    connect(search_.data(), &QLineEdit::textEdited, this, [this](const QString& text) { setQuery(text); });
    // Index 1 is "All"; the choice is stored at once, so a new page opens in the same scope.
    connect(scope_, &SegmentedPicker::activated, this, [this](int index) {
        showAll_ = index == 1;
        defaults_->setBoolean(showAllKey, showAll_);
        refresh_.schedule();
    });
    // Every engine change only schedules the shared refresh, so a burst of changes is handled by
    // refresh_ rather than by a reload for each.
    const auto schedule = [this] { refresh_.schedule(); };
    engine_.hasDiscoveredSensors.onChange(this, schedule);
    engine_.smcAvailable.onChange(this, schedule);
    engine_.deviceSensorsDisplay.onChange(this, schedule);
    engine_.allSensors.onChange(this, schedule);
    engine_.pinnedSensorKeys.onChange(this, schedule);
    engine_.useFahrenheit.onChange(this, schedule);
    // Precise temperatures are not among the Inputs but applyRaw reads them, so their change must
    // refresh too.
    engine_.preciseTemperatures.onChange(this, schedule);
    // Fills the page before it is first shown, which leaves stale_ false.
    reload();
}

// Goes straight to reload(), skipping the visibility check that refresh_ makes.
void SensorsView::refresh() { reload(); }

void SensorsView::setQuery(const QString& query) {
    // An unchanged query does nothing, so echoing the field's own text back schedules no refresh.
    if (query == query_) return;
    query_ = query;
    // search_ is null once a caller destroyed the field; the blocker stops its signals while the
    // text is set from code.
    if (search_ && search_->text() != query) {
        const QSignalBlocker blocker(search_.data());
        search_->setText(query);
    }
    refresh_.schedule();
}

// Only takes the field out of the layout; it keeps its parent and its textEdited connection, so
// typing in its new place still calls setQuery.
SearchField* SensorsView::takeSearchField() {
    outer_->removeWidget(search_);
    return search_;
}

void SensorsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) reload();
}

// Rows of the Essentials list as KeyedRows holds them.
std::vector<DeviceSensorRow*> SensorsView::essentialsRows() const { return essentials_->widgets<DeviceSensorRow>(); }

std::vector<SensorRow*> SensorsView::rawRows() const {
    std::vector<SensorRow*> rows;
    // "r:" keys are sensor rows and "h:" keys group headers, both kept in list order.
    for (const auto& key : raw_->order()) {
        if (key.starts_with("r:")) rows.push_back(raw_->find<SensorRow>(key));
    }
    return rows;
}

std::vector<SensorGroupHeader*> SensorsView::groupHeaders() const {
    std::vector<SensorGroupHeader*> headers;
    for (const auto& key : raw_->order()) {
        if (key.starts_with("h:")) headers.push_back(raw_->find<SensorGroupHeader>(key));
    }
    return headers;
}

void SensorsView::reload() {
    // Cleared first: whatever triggered it, this reload brings the page up to date.
    stale_ = false;
    Inputs in;
    in.hasDiscoveredSensors = engine_.hasDiscoveredSensors();
    in.smcAvailable = engine_.smcAvailable();
    in.showAll = showAll_;
    in.query = query_;
    in.deviceReadingCount = engine_.deviceSensorsDisplay().size();
    in.fahrenheit = engine_.useFahrenheit();
    // Points into the engine's own collections; present() only reads them during the call, and its
    // groups hold copies of the sensors.
    in.allSensors = &engine_.allSensors();
    in.pinned = &engine_.pinnedSensorKeys();
    // Stored because applyRaw reads presentation_.groups and keeps pointers into them while it
    // runs.
    presentation_ = present(in);
    const Presentation& p = presentation_;

    title_->setText(p.title);
    count_->setText(p.countText);
    {
        // Blocked so setting the index from showAll_ cannot reach the activated handler and store
        // the scope again.
        const QSignalBlocker blocker(scope_);
        scope_->setCurrentIndex(showAll_ ? 1 : 0);
    }
    // Hiding keeps the picker's space, by its size policy set in the constructor.
    scope_->setVisible(p.showsScopePicker);
    switch (p.content) {
    case Content::notDiscovered:
        empty_->setContent("sensor", p.emptyTitle, p.emptyDescription);
        stack_->setCurrentWidget(empty_);
        break;
    case Content::essentials:
        applyEssentials();
        stack_->setCurrentWidget(essentialsScroll_);
        break;
    case Content::allSensors:
        applyRaw();
        // The no-results text is set only when that page will be shown.
        if (p.showsNoResults) {
            noResults_->setContent("magnifyingglass", p.noResultsTitle,
                                   QStringLiteral("Check the spelling or try a new search."));
        }
        stack_->setCurrentWidget(p.showsNoResults ? static_cast<QWidget*>(noResults_) : rawScroll_);
        break;
    }
    // A changed search shows its first match (and its group's heading), not
    // the place the list was scrolled to for the search before.
    if (query_ != listedQuery_) {
        // Comparing with the last listed query rather than the last reload keeps the scroll
        // position through reloads caused by engine updates.
        listedQuery_ = query_;
        rawScroll_->verticalScrollBar()->setValue(0);
    }
}

void SensorsView::applyEssentials() {
    const std::vector<DeviceSensorReading>& readings = engine_.deviceSensorsDisplay();
    // Ids are deduplicated in first-seen order; a repeated id gets one row, showing the first
    // reading with that id since readingOf returns the first match.
    std::vector<std::string> ids;
    for (const auto& reading : readings) {
        if (std::find(ids.begin(), ids.end(), reading.id) == ids.end()) ids.push_back(reading.id);
    }
    const auto readingOf = [&](const std::string& id) -> const DeviceSensorReading& {
        // Called only with ids taken from readings, so the search always finds a reading to
        // dereference.
        return *std::find_if(readings.begin(), readings.end(), [&](auto& r) { return r.id == id; });
    };
    essentials_->setOrder(ids, [&](const std::string& id) {
        // The toggle closes the row if it was expanded and otherwise makes it the expanded one,
        // then schedules a refresh that sets every row's expansion again.
        return new DeviceSensorRow(engine_, readingOf(id), expandedSensorID_ == id, [this, id] {
            expandedSensorID_ = expandedSensorID_ == id ? std::nullopt : std::optional<std::string>(id);
            refresh_.schedule();
        });
    });
    for (const auto& id : ids) {
        auto* row = essentials_->find<DeviceSensorRow>(id);
        const DeviceSensorReading& reading = readingOf(id);
        // The reading is set only when it differs from the row's current one.
        if (!(row->reading() == reading)) row->setReading(reading);
        // Applied to every row, so at most one row is expanded at a time.
        row->setExpanded(expandedSensorID_ == id);
    }
}

void SensorsView::applyRaw() {
    const bool fahrenheit = engine_.useFahrenheit();
    const bool precise = engine_.preciseTemperatures();
    const std::set<std::string>& pinned = engine_.pinnedSensorKeys();
    // One entry per header and row, in the list's order.
    struct Entry {
        std::string key;
        const Group* group = nullptr;
        const SMCSensor* sensor = nullptr;
    };
    std::vector<Entry> entries;
    // Counts each sensor id, so repeated ids still get unique keys, e.g. id "x" listed twice gives
    // "r:x:0" and "r:x:1"; header keys are unique because the group titles all differ.
    std::map<std::string, int> seen;
    for (const Group& group : presentation_.groups) {
        entries.push_back({"h:" + group.title.toStdString(), &group, nullptr});
        for (const SMCSensor& sensor : group.sensors) {
            entries.push_back({"r:" + sensor.id + ":" + std::to_string(seen[sensor.id]++), nullptr, &sensor});
        }
    }
    std::vector<std::string> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries) keys.push_back(entry.key);
    // The key's prefix chooses a header or a row; a row's pin request goes to the engine, and the
    // engine's pinned-key change then schedules a refresh.
    raw_->setOrder(keys, [this](const std::string& key) -> QWidget* {
        if (key.starts_with("h:")) return new SensorGroupHeader;
        auto* row = new SensorRow;
        // The key is read from the row at click time, so a row later set to another sensor toggles
        // that sensor's pin.
        connect(row, &SensorRow::pinToggleRequested, this, [this, row] { engine_.togglePin(row->sensorKey()); });
        return row;
    });
    for (const auto& entry : entries) {
        if (entry.group != nullptr) {
            // The header's count is its group's size, the pinned group included.
            raw_->find<SensorGroupHeader>(entry.key)->setGroup(entry.group->title, entry.group->sensors.size());
        } else {
            const SMCSensor& sensor = *entry.sensor;
            // The row gets the sensor's key and a presentation built from its pinned state and the
            // display settings read at the top of this call.
            raw_->find<SensorRow>(entry.key)->setSensor(
                sensor.key, SensorRow::present(sensor, pinned.contains(sensor.key), fahrenheit, precise));
        }
    }
}

}  // namespace brevanto
