/*
 * Tests the process-wide appearance hook. With nullptr installed, the desktop backend reports
 * light mode and no accent under a QCoreApplication. A SettableAppearance installed in its place
 * answers instead. appearanceChanges() emits changed on each install and on each real change made
 * through the installed backend.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Appearance.h"

namespace brevanto::appearance {
namespace {

// These suites run a QCoreApplication: the desktop has nothing to say.
TEST(AppearanceTests, DesktopWithoutAGuiApplicationIsLightWithNoAccent) {
    // Clears any backend left installed, since the hook is global.
    installAppearance(nullptr);
    EXPECT_FALSE(currentAppearance()->isDark());
    EXPECT_FALSE(currentAppearance()->accentColor());
}

TEST(AppearanceTests, ChangesOfTheBackendAndOfItsAnswersAreAnnounced) {
    int announced = 0;
    QObject receiver;
    // receiver scopes the connection so the lambda cannot outlive `announced`.
    QObject::connect(appearanceChanges(), &AppearanceChanges::changed, &receiver, [&] { ++announced; });
    auto settable = std::make_shared<SettableAppearance>();
    installAppearance(settable);
    EXPECT_EQ(announced, 1);
    settable->setDark(true);
    settable->setDark(true);  // unchanged: no announcement
    settable->setAccentColor(QColor(1, 2, 3));
    // Install, setDark(true) and the accent give 3; the repeated setDark is not counted.
    EXPECT_EQ(announced, 3);
    EXPECT_TRUE(currentAppearance()->isDark());
    installAppearance(nullptr);
    EXPECT_EQ(announced, 4);
    settable->setDark(false);  // no longer installed
    EXPECT_EQ(announced, 4);
}

}  // namespace
}  // namespace brevanto::appearance
