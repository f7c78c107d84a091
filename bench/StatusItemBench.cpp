// The status item's work for each label state the engine publishes (up to ten
// a second while the fans are driven): the readout and the spoken label, and
// whether the tray's tool tip reads differently. Tray frames are counted in
// the running program (bench/measure-program.sh): each one costs far more on
// the session bus than here.
#include <benchmark/benchmark.h>

#include <QString>

#include <string>

#include "BrevantoApp/Views/StatusItem/StatusItemRenderer.h"

namespace {

using namespace brevanto;

void BM_StatusItemTextsForAPublishedState(benchmark::State& state) {
    MenuBarLabelState label;
    label.readout = MenuBarReadout::both;
    label.temperatureText = "61.4°C";
    label.spinTier = 3;
    label.animated = true;
    QString shownToolTip;
    int rpm = 2400;
    int toolTips = 0;
    for (auto _ : state) {
        // A driven fan's speed moves a little on every pass.
        label.fanText = std::to_string(rpm + (rpm % 7));
        ++rpm;
        const QString text = StatusItemRenderer::readoutText(label);
        const QString spoken = StatusItemRenderer::accessibilityText(label);
        const QString toolTip = text.isEmpty() ? spoken : text;
        if (toolTip != shownToolTip) {
            shownToolTip = toolTip;
            ++toolTips;
        }
        benchmark::DoNotOptimize(spoken.constData());
    }
    state.counters["toolTipsPerState"] =
        benchmark::Counter(static_cast<double>(toolTips) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StatusItemTextsForAPublishedState);

}  // namespace
