/*
 * Builds the Heat Sources card: a period picker in the header with one segment per mode, a column
 * of keyed rows, and an empty view beneath it. The picker only writes the chosen mode into the
 * shared view state. That state's mode change and the engine's two heat-source lists each schedule
 * reload(), which drives everything else: it sets the picker's segment from the state, takes the
 * period's list cut to maxRows, and reorders, creates and updates rows by application name. It
 * then fills in the empty texts and shows either the list or the empty view.
 */
#include "BrevantoApp/Views/Dashboard/HeatSourcesCard.h"

#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Dashboard/HeatSourceRow.h"

namespace brevanto {

namespace {

constexpr int kEmptySpacing = 6;
constexpr int kEmptyMargin = 16;
constexpr int kEmptyGlyph = 22;

}  // namespace

std::vector<HeatSource> HeatSourcesCard::displayedHeatSources(HeatSourceMode mode,
                                                              const std::vector<HeatSource>& live,
                                                              const std::vector<HeatSource>& today) {
    // Any mode other than today reads the live list.
    const std::vector<HeatSource>& list = mode == HeatSourceMode::today ? today : live;
    // The cut is min(size, maxRows): seven sources give the first five, three give all three, and
    // an empty list gives an empty vector.
    return {list.begin(), list.begin() + std::ptrdiff_t(std::min(list.size(), maxRows))};
}

HeatSourcesCard::EmptyState HeatSourcesCard::emptyState(HeatSourceMode mode) {
    if (mode == HeatSourceMode::today) {
        return {QStringLiteral("No activity recorded today"), QStringLiteral("No app has used the CPU today yet.")};
    }
    return {QStringLiteral("Nothing hot right now"), QStringLiteral("CPU usage is idle.")};
}

HeatSourcesCard::HeatSourcesCard(BrevantoEngine& engine, DashboardViewState& state,
                                 std::shared_ptr<workspace::Workspace> workspace, QWidget* parent)
    : DashboardCard(QStringLiteral("Heat Sources"), parent),
      engine_(engine),
      state_(state),
      workspace_(std::move(workspace)),
      list_(new QWidget(this)),
      rows_(list_, [] { return Theme::insetDivider(); }),
      refresh_(this, [this] { reload(); }) {
    header()->addStretch(1);
    QStringList titles;
    // Titles follow the order of allHeatSourceModes, so picker index i stands for
    // allHeatSourceModes[i]; the picker's handler and reload() both rely on this.
    for (const HeatSourceMode mode : allHeatSourceModes) {
        const std::string_view raw = rawValue(mode);
        titles << QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    }
    picker_ = new SegmentedPicker(QStringLiteral("Heat Sources period"), titles, Theme::captionRole(), this);
    picker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header()->addWidget(picker_, 0, Qt::AlignVCenter);

    column()->addWidget(list_);

    empty_ = new QWidget(this);
    auto* empty = new QVBoxLayout(empty_);
    empty->setContentsMargins(0, kEmptyMargin, 0, kEmptyMargin);
    empty->setSpacing(kEmptySpacing);
    QFont glyph = Theme::bannerGlyph();
    glyph.setPixelSize(kEmptyGlyph);
    glyph.setWeight(QFont::Normal);
    auto* symbol = new CCSpinningSymbol("cpu", 0, glyph, SystemColor::secondary(), empty_);
    empty->addWidget(symbol, 0, Qt::AlignHCenter);
    emptyTitle_ = new ThemedLabel(QString(), Theme::stateSubtitle(), Theme::primary(), empty_);
    emptySubtitle_ = new ThemedLabel(QString(), Theme::captionRole(), SystemColor::secondary(), empty_);
    for (ThemedLabel* label : {emptyTitle_, emptySubtitle_}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        empty->addWidget(label);
    }
    column()->addWidget(empty_);

    // Only the user's pick changes the period.
    connect(picker_, &SegmentedPicker::activated, this,
            [this](int index) { state_.setHeatSourceMode(allHeatSourceModes.at(std::size_t(index))); });
    // Every source of change only schedules the refresh instead of reloading at once.
    connect(&state_, &DashboardViewState::heatSourceModeChanged, this, [this] { refresh_.schedule(); });
    engine_.heatSources.onChange(this, [this] { refresh_.schedule(); });
    engine_.dailyHeatSources.onChange(this, [this] { refresh_.schedule(); });
    // Runs the first reload now, so the card starts filled for the current mode.
    refresh();
}

void HeatSourcesCard::refresh() { refresh_.run(); }

std::vector<HeatSourceRow*> HeatSourcesCard::rows() const { return rows_.widgets<HeatSourceRow>(); }

void HeatSourcesCard::reload() {
    const HeatSourceMode mode = state_.heatSourceMode();
    {
        // Blocks the picker's signals while its segment is set from the state, so this sync is not
        // taken as a user's pick.
        const QSignalBlocker blocker(picker_);
        const auto index = std::find(allHeatSourceModes.begin(), allHeatSourceModes.end(), mode);
        picker_->setCurrentIndex(int(index - allHeatSourceModes.begin()));
    }
    const std::vector<HeatSource> sources =
        displayedHeatSources(mode, engine_.heatSources(), engine_.dailyHeatSources());

    // Keeps each name once, in the order it first appears; the names become the row keys.
    std::vector<std::string> names;
    for (const auto& source : sources) {
        if (std::find(names.begin(), names.end(), source.name) == names.end()) names.push_back(source.name);
    }
    // Rows are the applications' own: a row keeps its hover, and its bar
    // moves to the new share.
    rows_.setOrder(names, [&](const std::string& name) {
        // Each name was taken from `sources`, so this search always finds a match; a new row
        // starts from the first source of that name.
        const auto& source = *std::find_if(sources.begin(), sources.end(), [&](auto& s) { return s.name == name; });
        return new HeatSourceRow(source, workspace_);
    });
    // Every shown row gets its current sample. If a name appears twice, the later source's
    // setSource() comes last.
    for (const auto& source : sources) rows_.find<HeatSourceRow>(source.name)->setSource(source);

    const EmptyState words = emptyState(mode);
    emptyTitle_->setText(words.title);
    emptySubtitle_->setText(words.subtitle);
    // With no names the list is hidden and the empty view shown in its place, and the other way
    // round.
    list_->setVisible(!names.empty());
    empty_->setVisible(names.empty());
}

}  // namespace brevanto
