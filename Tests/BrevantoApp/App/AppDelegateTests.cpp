// The delegate's launch and end: which arguments force an appearance, and the
// run marker across clean and unclean ends.
#include "BrevantoApp/App/AppDelegate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Platform/Foundation/ProcessArguments.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using Appearance = AppDelegate::AppearanceOverride;

// Only an exact lowercase "dark" or "light" forces an appearance. Other spellings, an empty value,
// a missing value and a name with the value run into it force nothing; "--preview-panel",
// "--appearance" forces nothing because no value follows the flag.
TEST(AppDelegateTest, TheAppearanceArgument) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<Appearance> expected;
    };
    const std::vector<Case> cases{
        {{}, std::nullopt},
        {{"--appearance=dark"}, Appearance::dark},
        {{"--appearance", "dark"}, Appearance::dark},
        {{"--appearance=light"}, Appearance::light},
        {{"--appearance", "Dark"}, std::nullopt},
        {{"--appearance=DARK"}, std::nullopt},
        {{"--appearance="}, std::nullopt},
        {{"--appearance"}, std::nullopt},
        {{"--preview-panel", "--appearance"}, std::nullopt},
        // The form with "=" is looked for first, and wins even with a value that forces nothing.
        {{"--appearance=light", "--appearance", "dark"}, Appearance::light},
        {{"--appearance", "dark", "--appearance=light"}, Appearance::light},
        {{"--appearance=dusk", "--appearance", "dark"}, std::nullopt},
        {{"--appearance", "light", "--appearance", "dark"}, Appearance::light},
        {{"--appearancedark"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The arguments are joined with spaces so that a failure names the case it came from.
        std::string shown;
        for (const auto& a : c.arguments) shown += a + " ";
        EXPECT_EQ(AppDelegate::appearanceOverride(c.arguments), c.expected) << shown;
    }
}

// Each pass launches a fresh delegate on the same marker path. It checks that the marker exists
// while running, that the unclean-end error is logged only when a marker was left behind, and that
// a clean termination removes the marker.
TEST(AppDelegateTest, TheRunMarkerAcrossCleanAndUncleanEnds) {
    test::TempDir folder;
    const std::filesystem::path marker = folder.path() / "Brevanto" / "run.marker";
    ScopedProcessArguments arguments({"brevanto"});
    const std::string unclean = "previous run ended without clean shutdown \u2014 external kill or crash";
    struct Step {
        bool markerBefore;  // the previous run left it
        int uncleanLines;
    };
    // The passes run in order. The first pass's clean end removes the marker, so the second pass
    // writes one itself to stand for a run that ended uncleanly.
    for (const Step step : {Step{false, 0}, Step{true, 1}}) {
        SCOPED_TRACE(step.markerBefore ? "left by an unclean end" : "none");
        if (step.markerBefore) {
            std::filesystem::create_directories(marker.parent_path());
            // The marker holds only a newline; the delegate is tested on whether the file exists,
            // not on what it says.
            std::ofstream(marker).put('\n');
        }
        ScopedLogCapture logs;
        AppDelegate delegate;
        delegate.setRunMarkerPath(marker);
        delegate.applicationDidFinishLaunching();
        // Waiting makes the existence check below see the finished write, not a write still under
        // way.
        delegate.waitForRunMarker();
        EXPECT_TRUE(std::filesystem::exists(marker)) << "present while running";
        int lines = 0;
        // In the second pass, exactly one record carries the unclean-end message, at error level
        // in the "lifecycle" category.
        for (const auto& record : logs.sink().records()) {
            if (record.message == unclean) {
                ++lines;
                EXPECT_EQ(record.level, LogLevel::error);
                EXPECT_EQ(record.category, "lifecycle");
            }
        }
        EXPECT_EQ(lines, step.uncleanLines);
        EXPECT_TRUE(logs.sink().contains("launched"));
        delegate.applicationWillTerminate();
        EXPECT_FALSE(std::filesystem::exists(marker)) << "a clean end removes it";
        EXPECT_TRUE(logs.sink().contains("terminating"));
    }
    // A quit right after launch waits for the marker's write before removing it.
    AppDelegate quick;
    quick.setRunMarkerPath(marker);
    quick.applicationDidFinishLaunching();
    quick.applicationWillTerminate();
    quick.waitForRunMarker();
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
}  // namespace brevanto
