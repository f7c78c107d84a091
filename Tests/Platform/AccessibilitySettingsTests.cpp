/*
 * Tests the process-wide accessibility hook. Installing nullptr falls back to a desktop backend
 * that reports every option off. An installed SettableAccessibilitySettings supplies the current
 * values. accessibilityChanges() emits changed once per install, and once per setter call that
 * really changes a value while that backend is installed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Platform/AccessibilitySettings.h"

namespace brevanto::accessibility {
namespace {

TEST(AccessibilitySettingsTests, DesktopOptionsAreOffAndSettableOnesAnnounceEachChange) {
    // Reset to the desktop backend first, since the installed backend is global to the process.
    installAccessibilitySettings(nullptr);
    const auto desktop = currentAccessibilitySettings();
    EXPECT_FALSE(desktop->reduceMotion());
    EXPECT_FALSE(desktop->reduceTransparency());
    EXPECT_FALSE(desktop->increasedContrast());

    int announced = 0;
    // Used as the connection context, the lambda is disconnected when receiver is destroyed,
    // before `announced` goes out of scope.
    QObject receiver;
    QObject::connect(accessibilityChanges(), &AccessibilityChanges::changed, &receiver, [&] { ++announced; });
    auto settable = std::make_shared<SettableAccessibilitySettings>(
        SettableAccessibilitySettings::Options{.reduceTransparency = true});
    installAccessibilitySettings(settable);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(currentAccessibilitySettings()->reduceTransparency());
    settable->setReduceMotion(true);
    settable->setReduceMotion(true);  // unchanged
    settable->setIncreasedContrast(true);
    settable->setReduceTransparency(false);
    // Install, motion, contrast and transparency give 4; the repeated setReduceMotion(true)
    // changes nothing and is not counted.
    EXPECT_EQ(announced, 4);
    EXPECT_TRUE(currentAccessibilitySettings()->reduceMotion());
    EXPECT_TRUE(currentAccessibilitySettings()->increasedContrast());
    installAccessibilitySettings(nullptr);
    // Going back to the desktop backend is a change too.
    EXPECT_EQ(announced, 5);
    settable->setReduceMotion(false);  // no longer installed
    EXPECT_EQ(announced, 5);
}

}  // namespace
}  // namespace brevanto::accessibility
