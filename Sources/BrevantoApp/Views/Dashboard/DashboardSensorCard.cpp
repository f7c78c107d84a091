#include "BrevantoApp/Views/Dashboard/DashboardSensorCard.h"

#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Dashboard/MainSectionSelection.h"

namespace brevanto {

std::vector<DeviceSensorReading> DashboardSensorCard::dashboardSensorReadings(
    const std::vector<DeviceSensorReading>& display) {
    // The first reading of each id wins.
    std::unordered_map<std::string_view, const DeviceSensorReading*> byID;
    for (const auto& reading : display) byID.try_emplace(reading.id, &reading);
    std::vector<DeviceSensorReading> rows;
    for (const std::string_view id : dashboardIDs) {
        if (const auto it = byID.find(id); it != byID.end()) rows.push_back(*it->second);
    }
    return rows;
}

DashboardSensorCard::DashboardSensorCard(BrevantoEngine& engine, DashboardViewState& state,
                                         std::shared_ptr<UserDefaults> defaults, QWidget* parent)
    : DashboardCard(QStringLiteral("Sensors"), parent),
      engine_(engine),
      state_(state),
      defaults_(std::move(defaults)),
      rowsLayout_(new QVBoxLayout),
      refresh_(this, [this] { reload(); }) {
    header()->addStretch(1);
    link_ = new DashboardLinkButton(QStringLiteral("All Sensors"), std::string("chevron.right"), 6, 3, this);
    header()->addWidget(link_, 0, Qt::AlignVCenter);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    column()->addLayout(rowsLayout_);

    // Only the user's click writes the section; nothing else changes here.
    connect(link_, &QPushButton::clicked, this, [this] { selectMainSection(*defaults_, kSensorsSectionID); });
    engine_.deviceSensorsDisplay.onChange(this, [this] { refresh_.schedule(); });
    connect(&state_, &DashboardViewState::expandedSensorIDChanged, this, [this] { refresh_.schedule(); });
    refresh();
}

void DashboardSensorCard::refresh() { refresh_.run(); }

std::vector<DeviceSensorRow*> DashboardSensorCard::rows() const {
    std::vector<DeviceSensorRow*> out;
    for (const auto& id : order_) out.push_back(rowsByID_.at(id));
    return out;
}

void DashboardSensorCard::reload() {
    const std::vector<DeviceSensorReading> readings = dashboardSensorReadings(engine_.deviceSensorsDisplay());
    const std::optional<std::string>& expanded = state_.expandedSensorID();

    std::vector<std::string> order;
    for (const auto& reading : readings) {
        order.push_back(reading.id);
        const bool isExpanded = expanded == reading.id;
        if (const auto it = rowsByID_.find(reading.id); it != rowsByID_.end()) {
            // Rows update in place.
            if (!(it->second->reading() == reading)) it->second->setReading(reading);
            it->second->setExpanded(isExpanded);
            continue;
        }
        const std::string id = reading.id;
        auto* row = new DeviceSensorRow(engine_, reading, isExpanded, [this, id] { state_.toggleSensorExpansion(id); },
                                        this);
        rowsByID_.emplace(id, row);
    }
    // Rows that left the list go (never from inside their own signal: a tap
    // only changes the view state, whose change arrives here on a later turn).
    for (auto it = rowsByID_.begin(); it != rowsByID_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            it->second->hide();
            it->second->deleteLater();
            it = rowsByID_.erase(it);
        } else {
            ++it;
        }
    }
    if (order != order_) {
        while (rowsLayout_->count() > 0) delete rowsLayout_->takeAt(0);
        for (QWidget* divider : dividers_) divider->deleteLater();
        dividers_.clear();
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0) {
                QWidget* divider = Theme::insetDivider(this);
                dividers_.push_back(divider);
                rowsLayout_->addWidget(divider);
                divider->show();
            }
            DeviceSensorRow* row = rowsByID_.at(order[i]);
            rowsLayout_->addWidget(row);
            row->show();
        }
        order_ = std::move(order);
    }
    // No readings: no card at all.
    selfHiding_.apply(this, !order_.empty());
}

}  // namespace brevanto
