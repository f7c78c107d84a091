/*
 * Tests for two shared parts of process information. repairedUtf8 replaces each maximal ill-formed
 * subpart of a byte string with the replacement character, and valid text passes unchanged. The
 * process-wide source slot always hands back a source: it reports no list until a real source is
 * installed, and again after nullptr is installed.
 */
#include "Platform/ProcessInfoSource.h"

#include <gtest/gtest.h>

namespace brevanto {
namespace {

struct RepairCase {
    const char* label;
    std::string input;
    std::string expected;
};

// The UTF-8 encoding of the replacement character U+FFFD.
constexpr const char* fffd = "\xEF\xBF\xBD";

TEST(RepairedUtf8, ReplacesEachMaximalIllFormedSubpart) {
    const std::string r = fffd;
    // A cut-off but otherwise valid prefix counts as one subpart and gives one replacement. Bytes
    // that no valid sequence can continue from, such as the overlong lead, the surrogate and the
    // value beyond U+10FFFF, each give their own replacement.
    const std::vector<RepairCase> cases = {
        {"ascii", "Safari", "Safari"},
        {"valid multi-byte", "Caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x94\xA5", "Caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x94\xA5"},
        {"lone continuation", "a\x80z", "a" + r + "z"},
        {"overlong lead", "\xC0\xAF", r + r},
        {"byte never valid", "x\xFFy", "x" + r + "y"},
        {"truncated at end", "ok\xE2\x9C", "ok" + r},
        {"truncated in middle", "\xE2\x9C" "A", r + "A"},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"latin-1 name", "M\xFCller", "M" + r + "ller"},
        {"four-byte cut after three", "\xF0\x9F\x94" "!", r + "!"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repairedUtf8(c.input), c.expected) << c.label;
    }
}

TEST(ProcessInfoSourceBackend, UnavailableUntilInstalledAndAfterReset) {
    class Fixed final : public ProcessInfoSource {
    public:
        std::optional<std::vector<ProcessRecord>> allProcesses() override {
            return std::vector<ProcessRecord>{{7, 1, 2, "/bin/x", "x"}};
        }
    };
    // processInfoSource() is dereferenced before anything is installed, so it is never null; the
    // check also relies on no earlier test leaving a source in place.
    EXPECT_FALSE(processInfoSource()->allProcesses().has_value());
    installProcessInfoSource(std::make_shared<Fixed>());
    ASSERT_TRUE(processInfoSource()->allProcesses().has_value());
    EXPECT_EQ(processInfoSource()->allProcesses()->at(0).pid, 7);
    // Installing nullptr brings back the unavailable source rather than leaving the slot empty.
    installProcessInfoSource(nullptr);
    EXPECT_FALSE(processInfoSource()->allProcesses().has_value());
}

}  // namespace
}  // namespace brevanto
