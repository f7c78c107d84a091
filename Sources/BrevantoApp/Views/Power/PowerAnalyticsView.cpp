#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Engine/FailureTexts.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/ErrorMessages.h"
#include "BrevantoApp/Views/Components/MiniGraph.h"
#include "BrevantoApp/Views/Components/NumericReadoutLabel.h"
#include "BrevantoApp/Views/Components/OwnedDialog.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Power/DialogOutcome.h"
#include "BrevantoApp/Views/Power/ExportButton.h"
#include "BrevantoApp/Views/Power/PowerTile.h"
#include "Platform/Concurrency/Tasks.h"

namespace brevanto {

namespace {

// Lays out one control whose rectangle holds `room` around its face for a
// shadow: the face takes the space the layout is given, leading-aligned at
// its own width, and the room spills over into the gaps around it, so the
// face lines up with the content above it. (A negative margin would not do
// it: a layout reads one as unset.)
class FaceLayout final : public QLayout {
public:
    FaceLayout(QWidget* control, int room) : room_(room) { addWidget(control); }
    ~FaceLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override {
        delete item_;
        item_ = item;
    }
    int count() const override { return item_ ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
    QLayoutItem* takeAt(int index) override {
        if (index != 0 || !item_) return nullptr;
        return std::exchange(item_, nullptr);
    }
    QSize sizeHint() const override { return face(item_ ? item_->sizeHint() : QSize()); }
    QSize minimumSize() const override { return face(item_ ? item_->minimumSize() : QSize()); }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        if (!item_) return;
        const int width = std::min(item_->sizeHint().width(), r.width() + 2 * room_);
        const QRect whole(r.left() - room_, r.top() - room_, width, r.height() + 2 * room_);
        item_->setGeometry(QStyle::visualRect(parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight,
                                              r.adjusted(-room_, -room_, room_, room_), whole));
    }

private:
    QSize face(QSize control) const {
        return control.isValid() ? (control - QSize(2 * room_, 2 * room_)).expandedTo(QSize(0, 0)) : QSize(0, 0);
    }

    int room_;
    QLayoutItem* item_ = nullptr;
};

// Where the save panel opens: the folder of the last save in this run, else
// the user's documents, else home.
QString& lastExportFolder() {
    static QString folder;
    return folder;
}

QString startFolder() {
    if (!lastExportFolder().isEmpty() && QDir(lastExportFolder()).exists()) return lastExportFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return documents;
    return QDir::homePath();
}

QFileDialog* makeSavePanel(QWidget* parent, const QString& proposedName) {
    auto* panel = new QFileDialog(parent, QStringLiteral("Export Power History"));
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(QStringLiteral("Comma-separated values (*.csv)"));
    panel->setDefaultSuffix(QStringLiteral("csv"));
    // The question about replacing a file is ours, asked without a nested event loop.
    panel->setOption(QFileDialog::DontConfirmOverwrite, true);
    panel->setDirectory(startFolder());
    panel->selectFile(proposedName);
    return panel;
}

}  // namespace

ConfirmationSheet* PowerAnalyticsView::makeReplaceQuestion(QWidget* parent, const QFileInfo& destination) {
    // Cancel stays the default: Return and Esc both keep the old file.
    auto* sheet = new ConfirmationSheet(
        QStringLiteral("\u201C") + destination.fileName() +
            QStringLiteral("\u201D already exists. Do you want to replace it?"),
        QStringLiteral("A file with the same name already exists in \u201C") +
            QDir::toNativeSeparators(destination.absolutePath()) +
            QStringLiteral("\u201D. Replacing it will overwrite its current contents."),
        QStringLiteral("Replace"), parent);
    sheet->setWindowTitle(QStringLiteral("Export Power History"));
    sheet->setSymbol("exclamationmark.triangle.fill", Theme::warningGlyphColor());
    // Read after it finishes: the export deletes it then.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    return sheet;
}

PowerAnalyticsView::PowerAnalyticsView(BrevantoEngine& engine, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      refresh_(this, [this] { reload(true); }),
      fanDraw_(new PowerTile),
      runtime_(new PowerTile),
      // Room for the widest draw a Mac reports; the figure rolls as the draw changes.
      systemWatts_(new NumericReadoutLabel(NumericReadoutLabel::widthFor(QStringLiteral("000.0 W")),
                                           SystemColor::secondary(), nullptr, NumericReadoutLabel::Speech::spoken)),
      caption_(new ThemedLabel(QString(), Theme::captionRole(), SystemColor::secondary())),
      graph_(new MiniGraph),
      export_(new ExportButton) {
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(cardSpacing);

    auto* costs = new CCModuleCard(std::nullopt, cardPadding, std::nullopt, this);
    costs->addContent(new ThemedLabel(QStringLiteral("Power & Battery"), Theme::panelTitle(), Theme::primary()));
    auto* tiles = new QVBoxLayout;
    tiles->setSpacing(CCModuleCard::rowSpacing);
    tiles->addWidget(fanDraw_);
    tiles->addWidget(runtime_);
    costs->addContent(tiles);
    column->addWidget(costs);

    auto* battery = new CCModuleCard(std::nullopt, cardPadding, std::nullopt, this);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new ThemedLabel(QStringLiteral("Battery Power"), Theme::panelTitle(), Theme::primary()), 0,
                      Qt::AlignTop);
    header->addStretch(1);
    header->addWidget(systemWatts_, 0, Qt::AlignTop);
    battery->addContent(header);
    caption_->setWordWrap(true);
    caption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    battery->addContent(caption_);
    graph_->setTint(Theme::adaptive(Theme::accent(), Theme::accent()));
    graph_->setLineWidth(1.5);
    graph_->setShowFill(true);
    graph_->setThermal(false);
    graph_->setFixedHeight(graphHeight);
    graph_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    battery->addContent(graph_);
    // The button's face lines up with the card's content, its shadow room
    // spilling into the card's padding and the spacing above it.
    battery->addContent(new FaceLayout(export_, ExportButton::shadowRoom));
    column->addWidget(battery);
    column->addStretch(1);

    connect(export_, &ExportButton::clicked, this, [this] { startExport(); });
    const auto schedule = [this] { refresh_.schedule(); };
    engine_.fans.onChange(this, schedule);
    engine_.powerTelemetry.onChange(this, schedule);
    engine_.displayPowerWatts.onChange(this, schedule);
    engine_.telemetryRecordCount.onChange(this, schedule);
    // A failed export is read on the button while its text shows (as the last error).
    engine_.lastError.onChange(this, [this] {
        if (!export_->failure().isEmpty()) showExportFailure();
    });
    reload(false);
}

PowerAnalyticsView::~PowerAnalyticsView() {
    // A flash still waiting ends now.
    lifetime_.cancel();
    if (isVisible()) engine_.powerPanelVisible.assign(false);
}

void PowerAnalyticsView::refresh() { refresh_.run(); }

void PowerAnalyticsView::reload(bool animated) {
    const TelemetryStore& telemetry = engine_.telemetry();
    page_ = PowerAnalyticsPresenter::present(engine_.fans(), engine_.powerTelemetry(), engine_.displayPowerWatts(),
                                             telemetry.systemWatts().samples(), telemetry.systemWatts().totalAppended(),
                                             telemetry.history().empty());
    fanDraw_->setTile(page_.fanDraw, animated);
    runtime_->setTile(page_.runtime, animated);
    systemWatts_->setValue(page_.systemWattsKey, page_.systemWattsText);
    caption_->setText(page_.caption);
    graph_->setSamples(page_.samples, page_.sampleClock);
    export_->setEnabled(page_.exportEnabled);
}

// Shown and hidden also as its window is minimised and restored, and as the
// page stack around it switches pages.
void PowerAnalyticsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    engine_.powerPanelVisible.assign(true);
    refresh();
}

void PowerAnalyticsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    engine_.powerPanelVisible.assign(false);
}

void PowerAnalyticsView::startExport() {
    if (!page_.exportEnabled) return;
    export_->setFailure({});
    spawn(this, [view = QPointer<PowerAnalyticsView>(this), engine = QPointer<BrevantoEngine>(&engine_)] {
        return runExport(view, engine);
    });
}

QCoro::Task<void> PowerAnalyticsView::runExport(QPointer<PowerAnalyticsView> view, QPointer<BrevantoEngine> engine) {
    if (!engine) co_return;
    auto writing = engine->exportHistoryCSV();
    const std::optional<std::filesystem::path> exported = co_await std::move(writing);
    // A file that could not be written is already reported by the engine.
    if (!exported && view) view->showExportFailure();
    if (!exported || !engine) co_return;

    // The panel belongs to the page's window (it goes with it); it is read
    // after it finishes and then released.
    const QPointer<QFileDialog> panel =
        makeSavePanel(view ? view->window() : nullptr, QString::fromStdString(exported->filename().string()));
    if (view) view->savePanel_ = panel;
    openOwnedDialog(*panel, view);
    auto answering = dialogOutcome(panel);
    const int answer = co_await std::move(answering);
    if (!panel) co_return;
    const QStringList chosen = panel->selectedFiles();
    panel->deleteLater();
    if (answer != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty()) co_return;
    const QFileInfo destination(chosen.front());
    lastExportFolder() = destination.absolutePath();

    if (destination.exists()) {
        const QPointer<ConfirmationSheet> question =
            makeReplaceQuestion(view.data(), destination);
        if (view) view->replaceQuestion_ = question;
        openOwnedDialog(*question, view);
        auto asking = dialogOutcome(question);
        co_await std::move(asking);
        if (!question) co_return;
        const bool replace = question->confirmed();
        question->deleteLater();
        if (!replace) co_return;
    }
    if (!engine) co_return;
    auto saving = engine->saveHistoryExport(*exported, std::filesystem::path(destination.absoluteFilePath().toStdString()));
    const bool saved = co_await std::move(saving);
    if (saved && view) view->flashExported();
    if (!saved && view) view->showExportFailure();
}

void PowerAnalyticsView::showExportFailure() {
    const std::optional<std::string>& error = engine_.lastError();
    const bool failed = error && error->starts_with(FailureTexts::exportFailedPrefix);
    export_->setFailure(failed ? ErrorMessages::lastError(*error) : QString());
}

void PowerAnalyticsView::flashExported() {
    const std::int64_t generation = ++exportGeneration_;
    justExported_ = true;
    export_->setExported(true);
    // The flash's end is fixed now, however late its task starts.
    const std::shared_ptr<MonotonicClock> clock = Theme::animationClock();
    const Instant until = clock->now() + std::chrono::duration_cast<Duration>(std::chrono::duration<double>(
                                             PowerAnalyticsPresenter::exportedFlashSeconds));
    spawn(this, [view = QPointer<PowerAnalyticsView>(this), generation, clock, until,
                 lifetime = lifetime_]() -> QCoro::Task<void> {
        auto holding = sleepUntil(until, *clock, lifetime);
        co_await std::move(holding);
        // Only the latest flash ends the look.
        if (!view || view->exportGeneration_ != generation) co_return;
        view->justExported_ = false;
        view->export_->setExported(false);
    });
}

}  // namespace brevanto
