// The theme's drawing budget: a full-window backdrop drawn once per change,
// and one glass card with its shadow, composed afresh and from its cache.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/ImageBlur.h"
#include "BrevantoApp/Theme/Shadows.h"

namespace {

using namespace brevanto;

void BM_BackdropRender1200x800Scale2(benchmark::State& state) {
    const auto scene = BackdropScene::allCases()[std::size_t(state.range(0))];
    for (auto _ : state) {
        QImage image = renderBackdrop(scene, true, {1200, 800}, 2, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::string(scene.rawValue()));
}
BENCHMARK(BM_BackdropRender1200x800Scale2)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A 600×400 window's backdrop and its frost, at scale 1.
void BM_BackdropRenderAndFrost600x400(benchmark::State& state) {
    for (auto _ : state) {
        QImage image = renderBackdrop(BackdropScene::winter, false, {600, 400}, 1, 1);
        QImage frost = Theme::frosted(image);
        benchmark::DoNotOptimize(frost.constBits());
    }
}
BENCHMARK(BM_BackdropRenderAndFrost600x400)->Unit(benchmark::kMillisecond);

struct CardScene {
    QImage backdrop = renderBackdrop(BackdropScene::aurora, false, {600, 400}, 1, 1);
    QImage frost = Theme::frosted(backdrop);
    QImage target = QImage(600, 400, QImage::Format_ARGB32_Premultiplied);
    QRectF card{40, 40, 320, 180};

    Theme::GlassInputs inputs() const {
        Theme::GlassInputs in;
        in.size = card.size();
        in.shape = Theme::SurfaceShape::roundedRect(20);
        in.frost = 0.3;
        in.behind = &frost;
        in.behindRect = QRectF(card.topLeft() / 4, card.size() / 4);
        return in;
    }
};

// Composing the card's glass (blurred backdrop, wash, frost, border) and
// drawing it with its shadow: what a size, theme or backdrop change costs.
void BM_GlassCardUncached(benchmark::State& state) {
    CardScene s;
    for (auto _ : state) {
        QPainter p(&s.target);
        p.drawImage(0, 0, s.backdrop);
        Theme::paintPanelShadow(p, s.card, 20, Theme::Elevation::medium);
        p.drawImage(s.card.topLeft(), Theme::composeGlass(s.inputs()));
    }
}
BENCHMARK(BM_GlassCardUncached)->Unit(benchmark::kMicrosecond);

// An ordinary repaint: the cached card image and the cached shadow mask.
void BM_GlassCardCached(benchmark::State& state) {
    CardScene s;
    const QImage glass = Theme::composeGlass(s.inputs());
    for (auto _ : state) {
        QPainter p(&s.target);
        Theme::paintPanelShadow(p, s.card, 20, Theme::Elevation::medium);
        p.drawImage(s.card.topLeft(), glass);
    }
}
BENCHMARK(BM_GlassCardCached)->Unit(benchmark::kMicrosecond);

}  // namespace
