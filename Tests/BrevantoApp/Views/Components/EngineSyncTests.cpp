// Views that show engine values never write them back: a refresh reads,
// the engine hears nothing.
#include "Platform/Foundation/Log.h"

#include "BrevantoApp/Engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/HelperStateActionView.h"

namespace brevanto {
namespace {

using HelperState = SMCDriverActor::HelperState;

class EngineSync : public Theme::test::ThemeFixture {};

TEST_F(EngineSync, ShowingTheHelperStateWritesNothing) {
    test::EngineRig rig;
    HelperStateActionView view(*rig, true, true);
    view.show();
    test::NotificationLog heard(*rig);
    for (const HelperState& state : {HelperState::requiresApproval(), HelperState::enabled(),
                                     HelperState::unavailable("cannot open AppleSMC"), HelperState::connected()}) {
        TrackedTestAccess::assign(rig->helperState, state);
        QCoreApplication::processEvents();
    }
    // The test's own four assignments, nothing more: no attempt was begun.
    EXPECT_EQ(heard.events.size(), 8u);
    EXPECT_EQ(heard.count("helperState"), 4);
    EXPECT_EQ(rig.recording().writeCount(), 0u);
}

TEST_F(EngineSync, ASliderShowingAStoredValueLeavesItAsStored) {
    test::EngineRig rig;
    CCSliderTrack slider("fan.fill");
    slider.resize(200, 22);
    slider.show();
    // The slider writes the setting only when the user moves it.
    QObject::connect(&slider, &CCSliderTrack::valueEdited, &slider,
                     [&](double v) { rig->acousticAlpha.assign(v); });
    const auto refresh = [&] {
        const QSignalBlocker blocker(&slider);
        slider.setValue(rig->acousticAlpha());
    };
    rig->acousticAlpha.assign(1.7);  // outside the slider's 0...1
    test::NotificationLog heard(*rig);
    const std::size_t writes = rig.recording().writeCount();
    refresh();
    refresh();
    EXPECT_EQ(rig->acousticAlpha(), 1.7);
    EXPECT_EQ(slider.value(), 1.7);
    EXPECT_TRUE(heard.events.empty());
    EXPECT_EQ(rig.recording().writeCount(), writes);

    QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(50, 11));
    EXPECT_EQ(rig->acousticAlpha(), 0.25);
    EXPECT_EQ(heard.count("acousticAlpha"), 1);
}

}  // namespace
}  // namespace brevanto
