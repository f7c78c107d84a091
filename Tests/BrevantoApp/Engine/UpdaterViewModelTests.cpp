// The update-check model: which feed addresses count, and the two states
// fixed at creation. Without a usable feed the framework is never started
// and nothing is written to it, its automatic-check flag included.
#include "BrevantoApp/Engine/UpdaterViewModel.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brevanto {
namespace {

using softwareupdate::RecordingUpdaterController;

// Makes the next controllers recording ones whose framework flag starts as given.
class ControllerCapture {
public:
    // Every controller the model builds while this object lives comes from this factory and starts
    // with frameworkFlag. last points at the newest one, which the model owns, so it is read only
    // while that model is alive. The lambda holds this, so each test declares the capture before
    // the model.
    explicit ControllerCapture(bool frameworkFlag) {
        softwareupdate::installControllerFactory([this, frameworkFlag] {
            auto made = std::make_unique<RecordingUpdaterController>(frameworkFlag);
            last = made.get();
            return made;
        });
    }
    // Clearing the factory keeps later tests from building controllers through a lambda whose
    // capture is gone.
    ~ControllerCapture() { softwareupdate::installControllerFactory(nullptr); }
    RecordingUpdaterController* last = nullptr;
};

TEST(UpdaterViewModelTest, FeedAddressesThatCount) {
    struct Case {
        std::optional<std::string> feed;
        bool valid;
    };
    // Per the rows, a value needs a scheme and a host, and any scheme counts, ftp included. A
    // missing value, the empty string, a bare path and a host with no scheme do not. A host under
    // the .invalid name is refused in any letter case, while a host named only invalid is
    // accepted.
    const std::vector<Case> cases{
        {std::nullopt, false},
        {"", false},
        {"https://updates.example.com/appcast.xml", true},
        {"https://feed.example.invalid/appcast.xml", false},
        {"https://FEED.EXAMPLE.INVALID/appcast.xml", false},
        {"https://invalid/appcast.xml", true},
        {"not a url", false},
        {"/just/a/path.xml", false},
        {"updates.example.com/appcast.xml", false},
        {"ftp://host.example.org", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdaterViewModel::isValidFeedURLString(c.feed), c.valid) << c.feed.value_or("<none>");
    }
}

TEST(UpdaterViewModelTest, WithoutAValidFeedNothingStartsAndNothingIsWritten) {
    // Both an absent feed entry and a feed on an .invalid host must leave the updater dormant.
    for (const std::optional<std::string>& feed : {std::optional<std::string>(), std::optional<std::string>("https://x.invalid/f")}) {
        ScopedBundleInfoEntry entry(std::string(softwareupdate::kFeedURLKey), feed);
        ControllerCapture capture(true);
        UpdaterViewModel model;
        // A controller is still built without a feed; what is withheld is starting it, checking
        // and writing to it.
        ASSERT_NE(capture.last, nullptr);
        EXPECT_FALSE(model.canCheckForUpdates());
        EXPECT_FALSE(model.automaticallyChecksForUpdates());
        std::vector<bool> heard;
        QObject::connect(&model, &UpdaterViewModel::automaticallyChecksForUpdatesChanged,
                         [&](bool on) { heard.push_back(on); });
        // The model keeps the user's choice and announces it once, as the checks below show, yet
        // none of it reaches the controller.
        model.setAutomaticallyChecksForUpdates(true);
        model.checkForUpdates();
        EXPECT_TRUE(model.automaticallyChecksForUpdates());
        EXPECT_EQ(heard, std::vector<bool>{true});
        EXPECT_EQ(capture.last->startCount, 0);
        EXPECT_EQ(capture.last->checkCount, 0);
        EXPECT_TRUE(capture.last->flagWrites.empty()) << "the user's flag is left as it was";
    }
}

TEST(UpdaterViewModelTest, WithAValidFeedTheFlagMirrorsTheFrameworkAndWritesThrough) {
    ScopedBundleInfoEntry entry(std::string(softwareupdate::kFeedURLKey), "https://updates.example.com/appcast.xml");
    // Running both starting values shows the model reads the framework's flag rather than a
    // default of its own.
    for (const bool frameworkFlag : {false, true}) {
        ControllerCapture capture(frameworkFlag);
        UpdaterViewModel model;
        EXPECT_TRUE(model.canCheckForUpdates());
        EXPECT_EQ(capture.last->startCount, 1);
        EXPECT_EQ(model.automaticallyChecksForUpdates(), frameworkFlag);
        model.setAutomaticallyChecksForUpdates(!frameworkFlag);
        EXPECT_EQ(capture.last->flagWrites, std::vector<bool>{!frameworkFlag});
        model.checkForUpdates();
        EXPECT_EQ(capture.last->checkCount, 1);
    }
}

}  // namespace
}  // namespace brevanto
