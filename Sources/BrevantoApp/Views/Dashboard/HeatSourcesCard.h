#pragma once
// The Dashboard's "Heat Sources" card: the applications that used the most
// CPU time over the engine's latest sampling pass ("Live") or over the day so
// far ("Today"), at most five, largest first, each a HeatSourceRow. A picker
// in the header switches the period (kept in the shared DashboardViewState);
// with no applications the card says so. The card is always present.
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/KeyedRows.h"
#include "BrevantoApp/Views/Dashboard/DashboardCard.h"
#include "BrevantoApp/Views/Dashboard/DashboardViewState.h"
#include "Platform/Workspace.h"

namespace brevanto {

class SegmentedPicker;
class HeatSourceRow;
class ThemedLabel;

class HeatSourcesCard : public DashboardCard {
    Q_OBJECT
public:
    static constexpr std::size_t maxRows = 5;

    struct EmptyState {
        QString title;
        QString subtitle;
        bool operator==(const EmptyState&) const = default;
    };

    // The list of the period, cut to its first five (the engine's order).
    static std::vector<HeatSource> displayedHeatSources(HeatSourceMode mode, const std::vector<HeatSource>& live,
                                                        const std::vector<HeatSource>& today);
    // What the card says when the period's list is empty.
    static EmptyState emptyState(HeatSourceMode mode);

    // Over the engine and the shared view state, which must outlive the card.
    HeatSourcesCard(BrevantoEngine& engine, DashboardViewState& state,
                    std::shared_ptr<workspace::Workspace> workspace = workspace::sharedWorkspace(),
                    QWidget* parent = nullptr);

    void refresh();

    SegmentedPicker* periodPicker() const { return picker_; }
    // The rows shown, in order.
    std::vector<HeatSourceRow*> rows() const;
    std::size_t dividerCount() const { return rows_.dividerCount(); }
    QWidget* emptyView() const { return empty_; }
    ThemedLabel* emptyTitle() const { return emptyTitle_; }
    ThemedLabel* emptySubtitle() const { return emptySubtitle_; }

private:
    void reload();

    BrevantoEngine& engine_;
    DashboardViewState& state_;
    std::shared_ptr<workspace::Workspace> workspace_;
    SegmentedPicker* picker_;
    QWidget* list_;
    KeyedRows rows_;
    QWidget* empty_;
    ThemedLabel* emptyTitle_;
    ThemedLabel* emptySubtitle_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
