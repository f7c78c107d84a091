/*
 * Checks the UserDefaults stores. The in-memory store and the JSON file store share one interface
 * of typed setters and getters, and the file store adds loading, coalesced saving on a writer
 * thread, recovery from unreadable files and checks on its folder. The hand-written fixtures show
 * each key stored as an object with a type and a value. Most file tests change values, then flush
 * or destroy the store, and reload a fresh JsonFileUserDefaults to see what reached disk. Captured
 * logs check the one line each situation should produce, and the last tests cover replacing the
 * standard store and observers.
 */
#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <iostream>
#include <thread>
#include <vector>

#include "Platform/Foundation/Log.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

namespace fs = std::filesystem;



// Paths whose names contain ".corrupt-", the marker that moved-aside copies carry.
std::vector<fs::path> asideFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

// All 256 byte values in order, 0 through 255, so zero bytes and high bytes are both covered.
UserDefaults::Bytes allByteValues() {
    UserDefaults::Bytes bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

// Writes one value of every kind, including the awkward ones.
void writeSample(UserDefaults& d) {
    d.setNumber("com.brevanto.spoolRate", 900.0);
    d.setNumber("com.brevanto.tenth", 0.1);
    // Negative zero must keep its sign. expectSample checks signbit because == treats -0.0 and 0.0
    // as equal.
    d.setNumber("com.brevanto.negativeZero", -0.0);
    d.setNumber("com.brevanto.huge", 1e300);
    // JSON has no literal for NaN or infinity, yet the file store is expected to round-trip both.
    d.setNumber("com.brevanto.nan", std::numeric_limits<double>::quiet_NaN());
    d.setNumber("com.brevanto.minusInf", -std::numeric_limits<double>::infinity());
    d.setBoolean("com.brevanto.useFahrenheit", true);
    d.setBoolean("com.brevanto.showDockIcon", false);
    d.setInteger("com.brevanto.quietHoursStart", 1320);
    // The int64 extremes would lose precision if passed through a double, so they check that
    // integers are kept exactly.
    d.setInteger("com.brevanto.min", std::numeric_limits<std::int64_t>::min());
    d.setInteger("com.brevanto.max", std::numeric_limits<std::int64_t>::max());
    d.setString("com.brevanto.backdropScene", "nebula");
    // An empty string is a stored value, not an absent one, and expectSample reads it with
    // optionalString to tell the two apart.
    d.setString("com.brevanto.empty", "");
    d.setString("com.brevanto.unicode", "Grad °C — \"quoted\"\n");
    // The string_view overload stores the text as bytes, as expectSample compares against the
    // string's characters.
    d.setData("com.brevanto.alertRules", std::string_view(R"(["cpu",{"enabled":true}])"));
    d.setData("com.brevanto.bytes", allByteValues());
    // Data lengths of 0, 1, 2 and 256 cover empty, very short and long values.
    d.setData("com.brevanto.one", UserDefaults::Bytes{0xFF});
    d.setData("com.brevanto.two", UserDefaults::Bytes{0x00, 0xFE});
    d.setData("com.brevanto.noBytes", UserDefaults::Bytes{});
}

void expectSample(const UserDefaults& d) {
    EXPECT_EQ(d.number("com.brevanto.spoolRate"), 900.0);
    EXPECT_EQ(d.number("com.brevanto.tenth"), 0.1);
    EXPECT_EQ(d.number("com.brevanto.negativeZero"), 0.0);
    EXPECT_TRUE(std::signbit(d.number("com.brevanto.negativeZero")));
    EXPECT_EQ(d.number("com.brevanto.huge"), 1e300);
    EXPECT_TRUE(std::isnan(d.number("com.brevanto.nan")));
    EXPECT_EQ(d.number("com.brevanto.minusInf"), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(d.boolean("com.brevanto.useFahrenheit"));
    EXPECT_FALSE(d.boolean("com.brevanto.showDockIcon"));
    // hasValue is true for a stored false, so false is not mistaken for missing.
    EXPECT_TRUE(d.hasValue("com.brevanto.showDockIcon"));
    EXPECT_EQ(d.integer("com.brevanto.quietHoursStart"), 1320);
    EXPECT_EQ(d.integer("com.brevanto.min"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(d.integer("com.brevanto.max"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(d.string("com.brevanto.backdropScene"), "nebula");
    EXPECT_EQ(d.optionalString("com.brevanto.empty"), std::string());
    EXPECT_EQ(d.string("com.brevanto.unicode"), "Grad °C — \"quoted\"\n");
    const std::string rules = R"(["cpu",{"enabled":true}])";
    EXPECT_EQ(d.data("com.brevanto.alertRules"), UserDefaults::Bytes(rules.begin(), rules.end()));
    EXPECT_EQ(d.data("com.brevanto.bytes"), allByteValues());
    EXPECT_EQ(d.data("com.brevanto.one"), UserDefaults::Bytes{0xFF});
    EXPECT_EQ(d.data("com.brevanto.two"), (UserDefaults::Bytes{0x00, 0xFE}));
    // Empty data comes back as a present, empty value, not nullopt.
    EXPECT_EQ(d.optionalData("com.brevanto.noBytes"), UserDefaults::Bytes{});
}

TEST(UserDefaultsTest, InMemoryRoundTripsEveryKind) {
    InMemoryUserDefaults d;
    writeSample(d);
    expectSample(d);
}

TEST(UserDefaultsTest, FileRoundTripsEveryKindAcrossReload) {
    // Writing and reading both happen under a comma-decimal locale, so values such as 0.1 must
    // still be written and parsed with a dot.
    test::CommaLocaleGuard guard;
    ASSERT_TRUE(guard.active()) << "no comma-decimal locale installed (de_DE.UTF-8 expected)";
    test::TempDir dir;
    const fs::path file = dir.path() / "preferences.json";
    {
        JsonFileUserDefaults d(file);
        EXPECT_TRUE(d.persists());
        writeSample(d);
        expectSample(d);
    }
    JsonFileUserDefaults reloaded(file);
    expectSample(reloaded);
    // After the reload 1320 is still an integer and 900.0 still a number, so the file keeps each
    // value's kind rather than inferring it.
    EXPECT_EQ(reloaded.kind("com.brevanto.quietHoursStart"), UserDefaults::Kind::integer);
    EXPECT_EQ(reloaded.kind("com.brevanto.spoolRate"), UserDefaults::Kind::number);
}

// A missing key, or a key holding another kind, reads as zero, false, empty or nullopt. Nothing is
// converted between kinds, not even the string "1200" or the integer 1 to a number.
TEST(UserDefaultsTest, MissingOrOtherKindReadsAsZero) {
    InMemoryUserDefaults d;
    EXPECT_FALSE(d.hasValue("com.brevanto.spoolRate"));
    EXPECT_EQ(d.number("com.brevanto.spoolRate"), 0.0);
    EXPECT_EQ(d.kind("com.brevanto.spoolRate"), std::nullopt);

    d.setString("com.brevanto.spoolRate", "1200");
    d.setInteger("com.brevanto.glassFrost", 1);
    d.setNumber("com.brevanto.quietHoursStart", 600.0);
    d.setBoolean("com.brevanto.backdropScene", true);
    d.setNumber("com.brevanto.customModes", 3.0);

    EXPECT_TRUE(d.hasValue("com.brevanto.spoolRate"));
    EXPECT_EQ(d.number("com.brevanto.spoolRate"), 0.0);
    EXPECT_EQ(d.integer("com.brevanto.spoolRate"), 0);
    EXPECT_FALSE(d.boolean("com.brevanto.spoolRate"));
    EXPECT_EQ(d.number("com.brevanto.glassFrost"), 0.0);
    EXPECT_FALSE(d.boolean("com.brevanto.glassFrost"));
    EXPECT_EQ(d.integer("com.brevanto.quietHoursStart"), 0);
    EXPECT_EQ(d.optionalString("com.brevanto.backdropScene"), std::nullopt);
    EXPECT_EQ(d.string("com.brevanto.backdropScene"), "");
    EXPECT_EQ(d.optionalData("com.brevanto.customModes"), std::nullopt);
    EXPECT_TRUE(d.data("com.brevanto.customModes").empty());

    // A new value replaces the old one whatever its kind.
    d.setNumber("com.brevanto.spoolRate", 1200.0);
    EXPECT_EQ(d.number("com.brevanto.spoolRate"), 1200.0);
}

TEST(UserDefaultsTest, RemoveForgetsTheKeyInTheFileToo) {
    test::TempDir dir;
    const fs::path file = dir.path() / "preferences.json";
    {
        JsonFileUserDefaults d(file);
        d.setString("com.brevanto.activeCustomModeID", "6F9619FF-8B86-D011-B42D-00C04FC964FF");
        d.setInteger("com.brevanto.quietHoursEnd", 480);
        d.remove("com.brevanto.activeCustomModeID");
        // Removing a key that was never stored is harmless.
        d.remove("com.brevanto.neverStored");
        EXPECT_FALSE(d.hasValue("com.brevanto.activeCustomModeID"));
    }
    JsonFileUserDefaults reloaded(file);
    EXPECT_FALSE(reloaded.hasValue("com.brevanto.activeCustomModeID"));
    EXPECT_EQ(reloaded.integer("com.brevanto.quietHoursEnd"), 480);
}

TEST(UserDefaultsTest, SavesAtomicallyIntoPrivateFolder) {
    test::TempDir dir;
    const fs::path file = dir.path() / "config" / "Brevanto" / "preferences.json";
    JsonFileUserDefaults d(file);
    EXPECT_FALSE(fs::exists(file));  // nothing is written before the first change
    d.setNumber("com.brevanto.cooldownDuration", 300.0);
    // flush writes the pending change now instead of leaving it to the writer thread.
    d.flush();

    struct stat info {};
    // The missing parent folders were created, and the folder holding the file is checked for
    // 0700.
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) names.push_back(entry.path().filename());
    // Only the settings file remains, so the save left no temporary file.
    EXPECT_EQ(names, std::vector<std::string>{"preferences.json"});
    EXPECT_NE(test::readText(file).find("\"com.brevanto.cooldownDuration\""), std::string::npos);
}

TEST(UserDefaultsTest, TemporaryFilesOfAKilledSaveAreRemovedAtTheNextStart) {
    test::TempDir dir;
    const fs::path file = dir.path() / "preferences.json";
    test::writeText(file, R"({"com.brevanto.spoolRate": {"type": "number", "value": 1200}})");
    // Writes a half-written JSON fragment under the given name and backdates its modification time
    // by age.
    const auto make = [&](const std::string& name, std::chrono::seconds age) {
        test::writeText(dir.path() / name, "{\"half");
        fs::last_write_time(dir.path() / name, fs::file_time_type::clock::now() - age);
    };
    using std::chrono::seconds;
    make(".preferences.json.tmp-0123456789ab", seconds(120));   // left by a killed save
    make(".preferences.json.tmp-ba9876543210", seconds(0));     // a save going on right now
    make(".preferences.json.tmp-0123456789", seconds(120));     // not a name we make
    // A suffix with upper-case letters is also not one of the store's own names.
    make(".preferences.json.tmp-0123456789AB", seconds(120));
    make(".other.json.tmp-0123456789ab", seconds(120));          // another file's
    // The link has a well-formed temporary name but points at another file's temporary file, and
    // neither the link nor its target may be removed.
    fs::create_symlink(dir.path() / ".other.json.tmp-0123456789ab", dir.path() / ".preferences.json.tmp-aaaaaaaaaaaa");

    ScopedLogCapture capture;
    JsonFileUserDefaults d(file);
    // The real settings file still loads normally.
    EXPECT_EQ(d.number("com.brevanto.spoolRate"), 1200.0);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename());
    // Only the old, well-named regular file is gone. The recent one, the wrong names, the other
    // file's and the link all stay, and the log counts one removal.
    EXPECT_EQ(names, (std::set<std::string>{"preferences.json", ".preferences.json.tmp-ba9876543210",
                                            ".preferences.json.tmp-0123456789", ".preferences.json.tmp-0123456789AB",
                                            ".other.json.tmp-0123456789ab", ".preferences.json.tmp-aaaaaaaaaaaa"}));
    EXPECT_EQ(capture.sink().messages(),
              std::vector<std::string>{"Removed temporary settings files left by an interrupted save: 1"});
}

TEST(UserDefaultsTest, UnparsableFileIsMovedAsideAndLogged) {
    // Nested far beyond any settings file: loading it once overflowed the stack
    // (every start crashed) by copying the unreadable entry level by level.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // Each text fails to load in its own way: empty, cut short, a top-level array or string,
    // control bytes, a number beyond double range, deep nesting inside an entry, and 300 unclosed
    // braces.
    const std::string broken[] = {
        "", "{\"com.brevanto.spoolRate\": ", "[1, 2]", "\"text\"", "\x01\x02garbage",
        R"({"com.brevanto.spoolRate": {"type": "number", "value": 1e400}})",
        "{\"com.brevanto.customModes\": " + deep + "}",
        std::string(300, '{'),
    };
    for (const auto& text : broken) {
        test::TempDir dir;
        const fs::path file = dir.path() / "preferences.json";
        test::writeText(file, text);

        ScopedLogCapture capture;
        JsonFileUserDefaults d(file);
        // An unreadable file does not stop the store from saving, and the store starts empty.
        EXPECT_TRUE(d.persists());
        EXPECT_FALSE(d.hasValue("com.brevanto.spoolRate"));
        const auto aside = asideFiles(dir.path());
        // Exactly one aside copy per case, holding the original bytes.
        ASSERT_EQ(aside.size(), 1u) << text.substr(0, 80);
        EXPECT_EQ(test::readText(aside[0]), text);
        // The move is reported by a single error-level line.
        ASSERT_EQ(capture.sink().records().size(), 1u);
        EXPECT_EQ(capture.sink().records()[0].level, LogLevel::error);
        EXPECT_TRUE(capture.sink().contains("could not be read")) << capture.sink().messages()[0];

        // New settings go to a fresh file; the aside copy stays as it was.
        d.setBoolean("com.brevanto.useFahrenheit", true);
        d.flush();
        EXPECT_TRUE(JsonFileUserDefaults(file).boolean("com.brevanto.useFahrenheit"));
        EXPECT_EQ(test::readText(aside[0]), text);
    }
}

// Entries that parse as JSON but have an unknown type, a value that does not fit its type, or no
// type wrapper load without any log line. They are kept as Kind::unknown or read as zero or
// nullopt.
TEST(UserDefaultsTest, EntriesItCannotReadAreKeptAsStored) {
    test::TempDir dir;
    const fs::path file = dir.path() / "preferences.json";
    test::writeText(file, R"({
        "com.brevanto.future": {"type": "colour", "value": "red"},
        "com.brevanto.fractionalInteger": {"type": "integer", "value": 1.5},
        "com.brevanto.badData": {"type": "data", "value": "not base64!"},
        "com.brevanto.bare": 42,
        "com.brevanto.wholeNumber": {"type": "number", "value": 7}
    })");

    ScopedLogCapture capture;
    {
        JsonFileUserDefaults d(file);
        EXPECT_TRUE(capture.sink().records().empty());
        EXPECT_TRUE(d.hasValue("com.brevanto.future"));
        EXPECT_EQ(d.kind("com.brevanto.future"), UserDefaults::Kind::unknown);
        EXPECT_EQ(d.integer("com.brevanto.fractionalInteger"), 0);
        EXPECT_EQ(d.optionalData("com.brevanto.badData"), std::nullopt);
        EXPECT_EQ(d.integer("com.brevanto.bare"), 0);
        // A whole 7 under type number reads as 7.0, whereas 1.5 under type integer is not
        // accepted.
        EXPECT_EQ(d.number("com.brevanto.wholeNumber"), 7.0);
        // This change makes the destructor save, and that save must write the unreadable entries
        // back as they were.
        d.setBoolean("com.brevanto.preSpoolEnabled", true);
    }
    JsonFileUserDefaults reloaded(file);
    EXPECT_EQ(reloaded.kind("com.brevanto.future"), UserDefaults::Kind::unknown);
    EXPECT_EQ(reloaded.kind("com.brevanto.fractionalInteger"), UserDefaults::Kind::unknown);
    EXPECT_EQ(reloaded.kind("com.brevanto.bare"), UserDefaults::Kind::unknown);
    EXPECT_TRUE(reloaded.boolean("com.brevanto.preSpoolEnabled"));
    EXPECT_NE(test::readText(file).find("\"colour\""), std::string::npos);
    EXPECT_NE(test::readText(file).find("not base64!"), std::string::npos);
}

TEST(UserDefaultsTest, ReadErrorsSayWhatIsWrong) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {R"({"a": {"type": "number", "value": 1e400}})", "number overflow"},
        {"[[[[", "not valid JSON"},
        {"[]", "no JSON object"},
    };
    for (const auto& c : cases) {
        std::string problem;
        // decode takes the file text and an optional pointer to a string that receives the reason,
        // and it returns a false result on failure.
        EXPECT_FALSE(JsonFileUserDefaults::decode(c.text, &problem)) << c.text;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    std::string problem;
    // Counting the outer object, 256 brackets make 257 levels and are refused, while 255 make
    // exactly 256 and pass.
    EXPECT_FALSE(JsonFileUserDefaults::decode("{\"a\": " + std::string(256, '[') + std::string(256, ']') + "}", &problem));
    EXPECT_NE(problem.find("nested deeper than 256 levels"), std::string::npos) << problem;
    // decode is called here without the reason pointer.
    EXPECT_TRUE(JsonFileUserDefaults::decode("{\"a\": " + std::string(255, '[') + std::string(255, ']') + "}"));
}

// The settings folder gets the support folder's checks. A refused folder is
// neither read nor written through: the settings live in memory for the run,
// with one log line saying why.
TEST(UserDefaultsTest, RefusedSettingsFolderKeepsSettingsInMemory) {
    enum Setup { symlinkToFolder, plainFile, otherUsersFolder };
    const struct {
        const char* name;
        Setup setup;
        const char* reason;
    } cases[] = {
        {"a symbolic link to a folder", symlinkToFolder, "is a symbolic link"},
        {"a plain file", plainFile, "is not a folder"},
        {"a folder of another user", otherUsersFolder, "is owned by another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Skips only this case and prints a note, because GTEST_SKIP would end the whole test.
        if (c.setup == otherUsersFolder && ::geteuid() != 0) {
            std::cout << "skipped: needs to run as root to give a folder away\n";
            continue;
        }
        test::TempDir dir;
        const fs::path folder = dir.path() / "Brevanto";
        const fs::path elsewhere = dir.path() / "elsewhere";
        fs::create_directory(elsewhere);
        // The file sits where the link points, so a store that followed the link would find
        // spoolRate.
        test::writeText(elsewhere / "preferences.json", R"({"com.brevanto.spoolRate": {"type": "number", "value": 1}})");
        switch (c.setup) {
        case symlinkToFolder: fs::create_directory_symlink(elsewhere, folder); break;
        case plainFile: test::writeText(folder, "not a folder"); break;
        case otherUsersFolder:
            fs::create_directory(folder);
            test::writeText(folder / "preferences.json", test::readText(elsewhere / "preferences.json"));
            // The other owner's folder holds a readable settings file, and it must still not be
            // read.
            ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
            break;
        }

        ScopedLogCapture capture;
        {
            // With a zero interval the writer would save at once, so a writeCount of zero shows
            // that nothing was written.
            JsonFileUserDefaults d(folder / "preferences.json", std::chrono::milliseconds(0));
            EXPECT_FALSE(d.persists());
            EXPECT_FALSE(d.hasValue("com.brevanto.spoolRate")) << "nothing is read through it";
            d.setNumber("com.brevanto.spoolRate", 2400);
            d.setBoolean("com.brevanto.useFahrenheit", true);
            EXPECT_EQ(d.number("com.brevanto.spoolRate"), 2400);
            d.flush();
            EXPECT_EQ(d.writeCount(), 0u);
        }
        ASSERT_EQ(capture.sink().records().size(), 1u);
        // One line gives both the fallback to memory and the reason for it.
        EXPECT_TRUE(capture.sink().contains("Settings are kept in memory for this run")) << capture.sink().messages()[0];
        EXPECT_TRUE(capture.sink().contains(c.reason)) << capture.sink().messages()[0];
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(elsewhere)) names.push_back(entry.path().filename());
        // elsewhere still holds only its original file, unchanged.
        EXPECT_EQ(names, std::vector<std::string>{"preferences.json"});
        EXPECT_EQ(test::readText(elsewhere / "preferences.json"),
                  R"({"com.brevanto.spoolRate": {"type": "number", "value": 1}})");
    }
}

// A folder put in place after start (none there at load) is judged when the
// first write comes, and refused then.
TEST(UserDefaultsTest, FolderReplacedByALinkBeforeTheFirstWriteIsNotWrittenThrough) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "Brevanto";
    fs::create_directory(dir.path() / "elsewhere");
    ScopedLogCapture capture;
    // The one-hour interval keeps the writer from saving before the flush, so the first write
    // comes after the link is in place.
    JsonFileUserDefaults d(folder / "preferences.json", std::chrono::hours(1));
    // No folder exists at load, so the store still counts as persisting.
    EXPECT_TRUE(d.persists());
    fs::create_directory_symlink(dir.path() / "elsewhere", folder);
    d.setNumber("com.brevanto.spoolRate", 2400);
    d.flush();
    d.setNumber("com.brevanto.spoolRate", 2500);
    d.flush();
    // Once the write is refused, persists turns false while the values stay in memory.
    EXPECT_FALSE(d.persists());
    EXPECT_EQ(d.number("com.brevanto.spoolRate"), 2500);
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
    // Only one log line across both flushes.
    EXPECT_EQ(capture.sink().records().size(), 1u);
}

// Made private with one log line naming the folder, once per start: a folder
// loosened again while the store runs is tightened again without a second line.
TEST(UserDefaultsTest, FolderOthersMayWriteToIsMadePrivate) {
    test::TempDir dir;
    const fs::path folder = dir.path() / "Brevanto";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // The expected log text names the folder's full path.
    const std::string line =
        "Settings folder " + folder.string() + " could be written by others; it was made private (0700)";
    ScopedLogCapture capture;
    {
        JsonFileUserDefaults d(folder / "preferences.json");
        EXPECT_TRUE(d.persists());
        EXPECT_EQ(capture.sink().messages(), std::vector<std::string>{line});
        // The folder is loosened again while the store is open, and the save below tightens it
        // again without a second line.
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        d.setInteger("com.brevanto.quietHoursStart", 1320);
        d.flush();
    }
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(capture.sink().messages(), std::vector<std::string>{line});
    // The reload shows the save went through the tightened folder.
    EXPECT_EQ(JsonFileUserDefaults(folder / "preferences.json").integer("com.brevanto.quietHoursStart"), 1320);
    EXPECT_EQ(capture.sink().messages().size(), 1u);  // a private folder says nothing
}

// A change lands in memory at once and reaches the file coalesced: a slider
// dragged through a thousand values costs one or two writes, not a thousand.
TEST(UserDefaultsTest, ChangesReachTheFileCoalesced) {
    test::TempDir dir;
    const fs::path file = dir.path() / "preferences.json";
    {
        JsonFileUserDefaults d(file, std::chrono::hours(1));
        for (int i = 1; i <= 1000; ++i) {
            d.setNumber("com.brevanto.spoolRate", i);
            // Each read sees the new value at once, before any write.
            EXPECT_EQ(d.number("com.brevanto.spoolRate"), i);
        }
        d.flush();
        // The first change may be written at once; the rest wait for the interval or the flush.
        EXPECT_LE(d.writeCount(), 2u);
        // A second store on the same file sees the flushed final value while the first store is
        // still open.
        EXPECT_EQ(JsonFileUserDefaults(file).number("com.brevanto.spoolRate"), 1000);

        const auto writes = d.writeCount();
        d.flush();
        EXPECT_EQ(d.writeCount(), writes) << "nothing new, nothing written";
        d.setBoolean("com.brevanto.useFahrenheit", true);  // left for the destructor
    }
    EXPECT_TRUE(JsonFileUserDefaults(file).boolean("com.brevanto.useFahrenheit"));
}

// Without a flush, the writer thread writes a change by itself.
TEST(UserDefaultsTest, AChangeIsWrittenWithoutAFlush) {
    test::TempDir dir;
    const fs::path file = dir.path() / "preferences.json";
    // A zero interval lets the writer thread save without waiting.
    JsonFileUserDefaults d(file, std::chrono::milliseconds(0));
    d.setNumber("com.brevanto.spoolRate", 1800);
    // Polls for up to about ten seconds for the first write.
    for (int i = 0; i < 10'000 && d.writeCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(d.writeCount(), 1u);
    EXPECT_EQ(JsonFileUserDefaults(file).number("com.brevanto.spoolRate"), 1800);
}

TEST(UserDefaultsTest, DefaultPathFollowsConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    // defaultPath is read while the override is set, and the variable is restored before the
    // check.
    const auto path = JsonFileUserDefaults::defaultPath();
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    // The path is the config home, the app's folder, then preferences.json.
    EXPECT_EQ(path, fs::path("/somewhere/config/Brevanto/preferences.json"));
}

// With no argument ScopedStandardUserDefaults installs a fresh, empty store, as the inner scope's
// lookup shows, and with an argument it installs that store. Each scope puts back the previous
// standard store when it ends.
TEST(UserDefaultsTest, StandardStoreCanBeReplaced) {
    ScopedStandardUserDefaults outer;  // keeps the real preferences file out of this test
    auto installed = std::make_shared<InMemoryUserDefaults>();
    {
        ScopedStandardUserDefaults scope(installed);
        UserDefaults::standard().setInteger("com.brevanto.quietHoursStart", 60);
        EXPECT_EQ(installed->integer("com.brevanto.quietHoursStart"), 60);
        {
            ScopedStandardUserDefaults inner;
            EXPECT_FALSE(UserDefaults::standard().hasValue("com.brevanto.quietHoursStart"));
        }
        // standardShared returns the very pointer that was installed.
        EXPECT_EQ(UserDefaults::standardShared(), installed);
    }
    // Comparing addresses shows the outer scope's store is back.
    EXPECT_EQ(&UserDefaults::standard(), &outer.defaults());
}

// Four threads each set 25 distinct keys while reading a shared one, and the destructor's final
// save must contain all 100.
TEST(UserDefaultsTest, ConcurrentWritersAllLand) {
    test::TempDir dir;
    const fs::path file = dir.path() / "preferences.json";
    {
        JsonFileUserDefaults d(file);
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t) {
            writers.emplace_back([&d, t] {
                for (int i = 0; i < 25; ++i) {
                    d.setInteger("com.brevanto.k" + std::to_string(t) + "-" + std::to_string(i), t * 100 + i);
                    (void)d.integer("com.brevanto.k0-0");
                }
            });
        }
        for (auto& w : writers) w.join();
    }
    JsonFileUserDefaults reloaded(file);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) {
            // Each value t*100+i marks its thread and index, for example 207 for thread 2, index
            // 7.
            EXPECT_EQ(reloaded.integer("com.brevanto.k" + std::to_string(t) + "-" + std::to_string(i)), t * 100 + i);
        }
    }
}

// Observers hear every write and removal of their key, after the value is
// stored, and nothing of other keys; a removed observer hears nothing more.
TEST(UserDefaultsTest, ObserversHearWritesOfTheirKeyOnly) {
    InMemoryUserDefaults defaults;
    std::vector<std::string> heard;
    // addObserver returns a token for removeObserver. The callback gets only the key and reads the
    // store itself, so the value it sees shows the write was already stored.
    const auto token = defaults.addObserver("selectedSection", [&](std::string_view key) {
        heard.push_back(std::string(key) + "=" + defaults.optionalString(key).value_or("<none>"));
    });
    defaults.setString("selectedSection", "power");
    // Setting the same value again still notifies.
    defaults.setString("selectedSection", "power");
    defaults.setBoolean("com.brevanto.useFahrenheit", true);
    // Removal notifies too, and the key then reads as absent.
    defaults.remove("selectedSection");
    defaults.removeObserver(token);
    // After removeObserver this write is not heard.
    defaults.setString("selectedSection", "modes");
    EXPECT_EQ(heard, (std::vector<std::string>{"selectedSection=power", "selectedSection=power",
                                               "selectedSection=<none>"}));
}

}  // namespace
}  // namespace brevanto
