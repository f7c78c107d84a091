#pragma once
// The main window's Power page: what the fans cost in power and battery
// runtime, the machine's own draw with a minute of history, and the export of
// that history as a CSV file.
//
//   "Power & Battery"   Fan Draw (mW); Runtime Cost (-N min) on battery, else "On AC"
//   "Battery Power"     the system draw (W, rolling), a caption, the history graph and
//                       the "Export CSV" button
//
// Two cards on glass, 32 points apart, as wide as the page; the host puts the
// page in a vertical scroll area padded 24 points. It reads the engine's fans,
// power reading and readout and the telemetry history once per event-loop turn
// after any of them changes. While it is shown it holds the engine's
// `powerPanelVisible` true (heat is then sampled every 5 s); hidden, minimised
// with its window or destroyed, it sets it false.
//
// Export: the engine writes the history to a private temporary file; a save
// panel (opened with open(), never blocking the event loop) asks where to put
// it; a file already there is replaced only after the user confirms, and
// atomically, so a failed save leaves it as it was and says why in the
// engine's last-error text ("CSV export failed: ..."). A save flashes
// "Exported" on the button for 0.6 s.
#include <QFileDialog>
#include <QFileInfo>

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>

#include <qcoro/qcorotask.h>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsPresenter.h"
#include "Platform/Concurrency/Cancellation.h"

namespace brevanto {

class CCModuleCard;
class ExportButton;
class MiniGraph;
class NumericReadoutLabel;
class PowerTile;
class ThemedLabel;

class PowerAnalyticsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardSpacing = 32;
    static constexpr int cardPadding = 16;
    static constexpr int graphHeight = 46;
    // What the host puts around the page.
    static constexpr int hostPadding = 24;

    // Over the engine, which must outlive the page.
    explicit PowerAnalyticsView(BrevantoEngine& engine, QWidget* parent = nullptr);
    ~PowerAnalyticsView() override;

    const PowerAnalyticsPresenter::Page& presentation() const { return page_; }
    bool justExported() const { return justExported_; }
    std::int64_t exportGeneration() const { return exportGeneration_; }

    PowerTile* fanDrawTile() const { return fanDraw_; }
    PowerTile* runtimeTile() const { return runtime_; }
    NumericReadoutLabel* systemWattsLabel() const { return systemWatts_; }
    ThemedLabel* captionLabel() const { return caption_; }
    MiniGraph* historyGraph() const { return graph_; }
    ExportButton* exportButton() const { return export_; }
    // The save panel and the replace question while they are open.
    QFileDialog* savePanel() const { return savePanel_; }
    ConfirmationSheet* replaceQuestion() const { return replaceQuestion_; }
    // The question asked before `destination`, which exists, is replaced: a
    // window-modal sheet of `parent`, not deleted when closed.
    static ConfirmationSheet* makeReplaceQuestion(QWidget* parent, const QFileInfo& destination);

    // Starts an export, as a click on the button does; returns at once.
    void startExport();
    // Reads the engine now (changes arrive here once per event-loop turn).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static QCoro::Task<void> runExport(QPointer<PowerAnalyticsView> view, QPointer<BrevantoEngine> engine);
    void reload(bool animated);
    void flashExported();
    // The button says why the last export failed while the engine's last
    // error is that failure; otherwise it says nothing of a failure.
    void showExportFailure();

    BrevantoEngine& engine_;
    PowerAnalyticsPresenter::Page page_;
    bool justExported_ = false;
    std::int64_t exportGeneration_ = 0;
    CancellationToken lifetime_;
    CoalescedRefresh refresh_;

    PowerTile* fanDraw_;
    PowerTile* runtime_;
    NumericReadoutLabel* systemWatts_;
    ThemedLabel* caption_;
    MiniGraph* graph_;
    ExportButton* export_;
    QPointer<QFileDialog> savePanel_;
    QPointer<ConfirmationSheet> replaceQuestion_;
};

}  // namespace brevanto
