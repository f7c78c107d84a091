/*
 * Checks that the pinned-sensor store keeps a set of sensor ids as a JSON array of strings, stored
 * as data under one user-defaults key. It also checks that anything else stored there reads back
 * as no pins and is left in place. Each test builds an in-memory defaults object, seeds or leaves
 * the key empty, points a store at it, and compares load() results with the raw bytes under the
 * key.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BrevantoApp/Engine/PinnedSensorStore.h"

namespace brevanto {
namespace {

// Both the store and the tests' direct seeding use this key, so raw reads and store reads see the
// same entry.
constexpr std::string_view key = "com.brevanto.pinnedSensorKeys";

// Returns the raw bytes under the key as text, so a test can check exactly what save wrote, or
// that a bad value was left as it was.
std::string storedText(const UserDefaults& defaults) {
    const auto bytes = defaults.data(key);
    return std::string(bytes.begin(), bytes.end());
}

TEST(PinnedSensorStore, RoundTripAsAJsonArray) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    PinnedSensorStore store(defaults, std::string(key));
    EXPECT_TRUE(store.load().empty());  // no entry yet

    store.save({"TC0P", "tc0p", "hid:PMU tdie1"});
    EXPECT_EQ(defaults->kind(key), UserDefaults::Kind::data);
    EXPECT_EQ(store.load(), (std::set<std::string>{"TC0P", "tc0p", "hid:PMU tdie1"}));

    // Saving an empty set still writes an entry, the empty array, rather than removing the key.
    store.save({});
    EXPECT_EQ(storedText(*defaults), "[]");
    EXPECT_TRUE(store.load().empty());
}

TEST(PinnedSensorStore, DuplicatesCollapseAndIdsCompareExactly) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    // Three entries with one exact repeat: the loaded set keeps two, and the case-only difference
    // keeps Tc0p apart from TC0P.
    defaults->setData(key, std::string_view(R"(["TC0P","TC0P","Tc0p"])"));
    EXPECT_EQ(PinnedSensorStore(defaults, std::string(key)).load(), (std::set<std::string>{"TC0P", "Tc0p"}));
}

TEST(PinnedSensorStore, BadStoredDataReadsAsNoPinsAndStaysUntilTheNextSave) {
    // Each text is malformed in its own way: an object, non-JSON, a non-string element, a bare
    // string, empty text, a number beyond double range, and a hundred thousand nested arrays with
    // one closing bracket too many.
    const std::string bad[] = {R"({"TC0P":true})", "not json", R"(["TC0P", 3])", R"("TC0P")", "", R"(["TC0P", 1e400])",
                               "[\"TC0P\", " + std::string(100'000, '[') + std::string(100'001, ']')};
    for (const std::string& text : bad) {
        auto defaults = std::make_shared<InMemoryUserDefaults>();
        defaults->setData(key, std::string_view(text));
        PinnedSensorStore store(defaults, std::string(key));
        EXPECT_TRUE(store.load().empty()) << text.substr(0, 40);
        // Loading neither repairs nor deletes the bad entry; it stays byte for byte until a save
        // replaces it.
        EXPECT_EQ(storedText(*defaults), text);
        store.save({"TC0P"});
        EXPECT_EQ(store.load(), std::set<std::string>{"TC0P"}) << text;
    }
    // A value of another kind under the key.
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    // The same valid JSON stored as a string rather than data is not read.
    defaults->setString(key, R"(["TC0P"])");
    EXPECT_TRUE(PinnedSensorStore(defaults, std::string(key)).load().empty());
}

TEST(PinnedSensorStore, UnencodableIdsWriteNothing) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    PinnedSensorStore store(defaults, std::string(key));
    store.save({"TC0P"});
    // One id is not valid UTF-8, so this whole save is dropped and the earlier array stays; no
    // partial set is written.
    store.save({"TC0P", std::string("\xff\xfe")});
    EXPECT_EQ(storedText(*defaults), R"(["TC0P"])");
}

}  // namespace
}  // namespace brevanto
