// The backdrop scene picker: its swatches in order with one chosen, and, over
// the engine on the simulated Mac, a click storing the scene with the window's
// backdrop following, a change made elsewhere moving the ring, the spoken
// names and states, and miniatures made once per scene and appearance.
#include "SimulatedMacViewSupport.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Views/Components/BackdropScenePicker.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/FocusRingTestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

TEST(BackdropScenePickerPresentation, SwatchesInOrderWithOneChosen) {
    for (const BackdropScene selection : BackdropScene::allCases()) {
        const auto p = BackdropScenePicker::present(selection);
        EXPECT_EQ(p.title, "Backdrop");
        EXPECT_EQ(p.caption, "Panels are real glass. They refract whatever sits behind them.");
        ASSERT_EQ(p.swatches.size(), 6u);
        QStringList names;
        int chosen = 0;
        for (const auto& s : p.swatches) {
            names << s.name;
            chosen += s.selected ? 1 : 0;
            EXPECT_EQ(s.selected, s.scene == selection);
            EXPECT_EQ(s.nameWeight, s.selected ? QFont::DemiBold : QFont::Normal);
            EXPECT_EQ(s.nameColor, s.selected ? Theme::primary() : SystemColor::secondary());
        }
        EXPECT_EQ(names, QStringList({"Aurora", "Space", "Winter", "Nebula", "Abyss", "Graphite"}));
        EXPECT_EQ(chosen, 1);
    }
    const auto p = BackdropScenePicker::present(BackdropScene::aurora);
    EXPECT_EQ(p.swatches[4].tagline, "Deep teal, light shafts, single low light");
    EXPECT_EQ(p.swatches[1].tagline, "Near-black sky, Milky Way lane, starfield");
}

class SwatchFocus : public Theme::test::ThemeFixture {};

// Reached by the keyboard, a swatch wears a solid ring around the whole of
// it, miniature and name, in the room kept for it: it stands out 3:1 from the
// glass and leaves the miniature, the selection ring and the name untouched,
// so a focused swatch is told from the chosen one. No dotted rectangle.
TEST_F(SwatchFocus, AFocusedSwatchWearsASolidRingApartFromTheSelectionRing) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* picker = new BackdropScenePicker(BackdropScene::aurora, &window);
    layout->addWidget(picker);
    window.resize(480, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    test::pressAKeyIn(window);
    const int m = BackdropSceneSwatch::focusMargin;
    for (const bool dark : {false, true}) {
        appearance_->setDark(dark);
        for (const BackdropScene scene : {BackdropScene::aurora, BackdropScene::space}) {
            SCOPED_TRACE(std::string(scene.rawValue()) + (dark ? " dark" : " light"));
            BackdropSceneSwatch* swatch = picker->swatch(scene);
            BackdropSceneSwatch* neighbour = picker->swatch(BackdropScene::graphite);
            neighbour->setFocus(Qt::OtherFocusReason);
            const QImage before = test::renderOn(*swatch, test::ringGround(dark));
            swatch->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(test::ringShows(swatch));
            const QImage after = test::renderOn(*swatch, test::ringGround(dark));
            const int corner = int(BackdropSceneSwatch::thumbnailRadius + BackdropSceneSwatch::ringPadding) + m;
            EXPECT_GE(test::weakestColumn(before, after, corner, swatch->width() - 1 - corner, {0, m - 1}), 3.0);
            EXPECT_GE(test::weakestColumn(before, after, corner, swatch->width() - 1 - corner,
                                          {swatch->height() - m, swatch->height() - 1}),
                      3.0);
            // Inside the margin (the ring's rounded corners aside) nothing changes.
            for (const QRect inside : {swatch->rect().adjusted(corner, m, -corner, -m),
                                       swatch->rect().adjusted(m, corner, -m, -corner)}) {
                EXPECT_EQ(after.copy(inside), before.copy(inside)) << "the ring keeps to the margin";
            }
        }
    }
}

class PickerOnTheMac : public test::SimulatedMacView {
protected:
    PickerOnTheMac() : SimulatedMacView(false) {}
};

TEST_F(PickerOnTheMac, PickingASwatchStoresTheSceneAndTheBackdropFollows) {
    // A window as the app builds one: its backdrop follows the engine's setting.
    AmbientBackdrop window;
    followEngineEnvironment(&window, engine());
    auto* layout = new QVBoxLayout(&window);
    auto* picker = new BackdropScenePicker(engine(), &window);
    layout->addWidget(picker);
    window.resize(480, 200);
    window.show();
    window.grab();
    const int rendersBefore = window.renderCount();
    EXPECT_EQ(picker->selection(), BackdropScene::aurora);
    EXPECT_TRUE(picker->swatch(BackdropScene::aurora)->isSelected());

    BackdropSceneSwatch* abyss = picker->swatch(BackdropScene::abyss);
    EXPECT_EQ(abyss->toolTip(), "Deep teal, light shafts, single low light");
    QTest::mouseClick(abyss, Qt::LeftButton);
    EXPECT_EQ(engine().backdropScene(), BackdropScene::abyss);
    const auto stored = machine->defaults->writesTo("com.brevanto.backdropScene");
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back(), UserDefaults::Value(std::string("abyss")));
    EXPECT_EQ(window.scene(), BackdropScene::abyss);
    window.grab();
    EXPECT_EQ(window.renderCount(), rendersBefore + 1);

    // The ring moves over with the snappy spring: the new one fades in, the old out.
    EXPECT_TRUE(abyss->isSelected());
    EXPECT_FALSE(picker->swatch(BackdropScene::aurora)->isSelected());
    animate(100ms);
    EXPECT_GT(abyss->ringOpacity(), 0.2);
    EXPECT_LT(abyss->ringOpacity(), 1);
    animate(1s);
    EXPECT_EQ(abyss->ringOpacity(), 1);
    EXPECT_EQ(picker->swatch(BackdropScene::aurora)->ringOpacity(), 0);

    // A click on the chosen swatch changes nothing.
    test::NotificationLog heard(engine());
    QTest::mouseClick(abyss, Qt::LeftButton);
    EXPECT_TRUE(heard.events.empty());

    // A change made elsewhere (Restore Defaults) moves the ring too; under
    // Reduce Motion in 0.15 s.
    accessibility_->setReduceMotion(true);
    engine().backdropScene.assign(BackdropScene::space);
    EXPECT_EQ(picker->selection(), BackdropScene::space);
    EXPECT_TRUE(picker->swatch(BackdropScene::space)->isSelected());
    EXPECT_FALSE(abyss->isSelected());
    animate(150ms);
    EXPECT_EQ(picker->swatch(BackdropScene::space)->ringOpacity(), 1);
    EXPECT_EQ(window.scene(), BackdropScene::space);
}

TEST_F(PickerOnTheMac, SwatchesSpeakTheirNameTaglineAndChoice) {
    BackdropScenePicker picker(engine());
    picker.show();
    engine().backdropScene.assign(BackdropScene::nebula);
    for (const BackdropScene scene : BackdropScene::allCases()) {
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(picker.swatch(scene));
        SCOPED_TRACE(scene.rawValue());
        EXPECT_EQ(a11y->role(), QAccessible::Button);
        EXPECT_EQ(a11y->text(QAccessible::Name).toStdString(), scene.displayName());
        EXPECT_EQ(a11y->text(QAccessible::Description).toStdString(), scene.summary());
        EXPECT_EQ(a11y->state().selected, scene == BackdropScene::nebula);
    }
    // Pressing through assistive technologies chooses like a click.
    QAccessibleInterface* winter = QAccessible::queryAccessibleInterface(picker.swatch(BackdropScene::winter));
    winter->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(engine().backdropScene(), BackdropScene::winter);
    EXPECT_TRUE(picker.swatch(BackdropScene::winter)->isSelected());
}

TEST_F(PickerOnTheMac, MiniaturesAreMadeOncePerSceneAndAppearance) {
    const std::size_t before = BackdropSceneSwatch::thumbnailRenders();
    auto paintBoth = [&] {
        for (const bool dark : {false, true}) {
            appearance_->setDark(dark);
            BackdropScenePicker picker(engine());
            picker.resize(picker.sizeHint());
            picker.grab();
            picker.grab();
        }
    };
    paintBoth();
    // At most one per scene and appearance (another test may have made some).
    const std::size_t made = BackdropSceneSwatch::thumbnailRenders() - before;
    EXPECT_LE(made, 12u);
    paintBoth();
    EXPECT_EQ(BackdropSceneSwatch::thumbnailRenders() - before, made);
    // The miniature is the scene itself, light and dark.
    const QImage& light = BackdropSceneSwatch::thumbnail(BackdropScene::space, false, 1);
    const QImage& dark = BackdropSceneSwatch::thumbnail(BackdropScene::space, true, 1);
    EXPECT_EQ(light.size(), QSize(40, 28));
    EXPECT_GT(qGray(light.pixel(20, 6)), 180);
    EXPECT_LT(qGray(dark.pixel(20, 6)), 80);
    EXPECT_EQ(qAlpha(light.pixel(0, 0)), 0);  // outside the rounded corner
}

}  // namespace
}  // namespace brevanto
