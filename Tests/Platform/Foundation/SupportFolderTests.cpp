/*
 * Checks SupportFolder. It covers how the data and config homes are picked from XDG variables and
 * HOME, how the app's private folder under a base folder is created or checked and which folders
 * are refused, and how a temporary folder is chosen. It also covers the file helpers for atomic
 * writes, bounded reads and moving a bad file aside. Results convert to true or false and carry a
 * path, bytes or error text, and the tests match the error text by substring. Each test works in
 * its own test::TempDir, and the tests that change a folder's owner skip unless run as root.
 */
#include "Platform/Foundation/SupportFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Support/TestSupport.h"

namespace brevanto {
namespace {

namespace fs = std::filesystem;

// Keeps only the permission and special bits, the low 12, so the result compares with 0700 and the
// like. lstat does not follow a link, and a failed lstat is recorded as a test failure and returns
// 0.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}



// Names of the folder's direct entries, sorted so that comparisons do not depend on directory
// order.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets or clears an environment variable for one test and restores it after.
class EnvOverride {
public:
    // Saves the old value before changing it, and a null value unsets the variable.
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts back the saved value, or unsets the variable if it was unset before.
    ~EnvOverride() {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the caller's string must outlive this object, as string
    // literals do.
    const char* name_;
    // Empty when the variable was unset at construction.
    std::optional<std::string> saved_;
};

TEST(SupportFolderTest, HomesFollowXdgVariables) {
    // HOME is set too, so the fallback paths have a known base.
    EnvOverride home("HOME", "/home/someone");
    {
        EnvOverride data("XDG_DATA_HOME", "/data/home");
        EnvOverride config("XDG_CONFIG_HOME", "/config/home");
        EXPECT_EQ(SupportFolder::dataHome(), fs::path("/data/home"));
        EXPECT_EQ(SupportFolder::configHome(), fs::path("/config/home"));
        // location is the data home followed by the app's folder name.
        EXPECT_EQ(SupportFolder::location(), fs::path("/data/home/Brevanto"));
    }
    {
        // Unset or relative values fall back to the home folder.
        EnvOverride data("XDG_DATA_HOME", "relative/data");
        // nullptr unsets the variable, so this block covers both the unset case and the relative
        // case.
        EnvOverride config("XDG_CONFIG_HOME", nullptr);
        // A relative XDG_DATA_HOME counts as unset and gives HOME/.local/share.
        EXPECT_EQ(SupportFolder::dataHome(), fs::path("/home/someone/.local/share"));
        EXPECT_EQ(SupportFolder::configHome(), fs::path("/home/someone/.config"));
    }
}

TEST(SupportFolderTest, CreatesPrivateFolderWithMissingParents) {
    test::TempDir dir;
    const fs::path base = dir.path() / "share" / "deeper";
    // Under a umask of 0022 a plain mkdir would give 0755. The checks below expect 0700 on every
    // folder made, the missing parents included, and the old mask is put back right after the
    // call.
    const mode_t oldMask = ::umask(0022);
    auto folder = SupportFolder::ensure(base);
    ::umask(oldMask);

    // A failed result holds its reason in error.
    ASSERT_TRUE(folder) << folder.error;
    EXPECT_EQ(*folder.path, base / "Brevanto");
    EXPECT_EQ(modeOf(*folder.path), 0700u);
    EXPECT_EQ(modeOf(dir.path() / "share"), 0700u);
    EXPECT_EQ(modeOf(base), 0700u);

    // An existing folder of ours is accepted as it is.
    EXPECT_TRUE(SupportFolder::ensure(base));
    // check accepts the folder that ensure made.
    EXPECT_TRUE(SupportFolder::check(base));
}

TEST(SupportFolderTest, CheckCreatesNothing) {
    test::TempDir dir;
    // With no app folder under the base, check fails with a reason and creates nothing.
    auto checked = SupportFolder::check(dir.path());
    EXPECT_FALSE(checked);
    EXPECT_FALSE(checked.error.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "Brevanto"));
}

TEST(SupportFolderTest, RefusesSymlinkAndPlainFile) {
    test::TempDir dir;
    const fs::path target = dir.path() / "elsewhere";
    fs::create_directory(target);

    const fs::path linkBase = dir.path() / "link";
    fs::create_directory(linkBase);
    // The app folder's name is a link to a real folder, and ensure must refuse it rather than
    // follow it.
    fs::create_directory_symlink(target, linkBase / "Brevanto");
    auto viaLink = SupportFolder::ensure(linkBase);
    EXPECT_FALSE(viaLink);
    EXPECT_NE(viaLink.error.find("symbolic link"), std::string::npos) << viaLink.error;
    EXPECT_FALSE(SupportFolder::check(linkBase));

    const fs::path fileBase = dir.path() / "file";
    fs::create_directory(fileBase);
    // A regular file in the app folder's place is refused and keeps its content.
    test::writeText(fileBase / "Brevanto", "not a folder");
    auto viaFile = SupportFolder::ensure(fileBase);
    EXPECT_FALSE(viaFile);
    EXPECT_NE(viaFile.error.find("not a folder"), std::string::npos) << viaFile.error;
    EXPECT_EQ(test::readText(fileBase / "Brevanto"), "not a folder");

    // A refused support folder yields no temporary folder either.
    EXPECT_FALSE(SupportFolder::temporaryFolder(dir.path() / "no-runtime", linkBase));
    // temporaryFolder was given a runtime folder that does not exist and the link base, and
    // nothing was created in the link's target.
    EXPECT_TRUE(entries(target).empty());
}

TEST(SupportFolderTest, RefusesFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root to give a folder away";
    test::TempDir dir;
    fs::create_directory(dir.path() / "Brevanto");
    // Gives the folder to another owner, which only root may do.
    ASSERT_EQ(::chown((dir.path() / "Brevanto").c_str(), 65534, 65534), 0);
    auto folder = SupportFolder::ensure(dir.path());
    EXPECT_FALSE(folder);
    EXPECT_NE(folder.error.find("another user"), std::string::npos) << folder.error;
}

// A folder of ours that others may write to could have anything put in it:
// it is made private again before it is used.
TEST(SupportFolderTest, TightensAFolderOthersMayWriteTo) {
    // Each mode lets the group, others or both write. check and ensure are each run from the same
    // loose mode, and both must leave 0700.
    for (const mode_t loose : {0777u, 0770u, 0702u, 0720u}) {
        test::TempDir dir;
        const fs::path folder = dir.path() / "Brevanto";
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), loose), 0);
        // check tightens the mode too, so it may change permissions even though it creates
        // nothing.
        EXPECT_TRUE(SupportFolder::check(dir.path())) << std::oct << loose;
        EXPECT_EQ(modeOf(folder), 0700u) << std::oct << loose;

        ASSERT_EQ(::chmod(folder.c_str(), loose), 0);
        EXPECT_TRUE(SupportFolder::ensure(dir.path())) << std::oct << loose;
        EXPECT_EQ(modeOf(folder), 0700u) << std::oct << loose;
    }
    // Read access for others is the user's choice and stays.
    test::TempDir dir;
    fs::create_directory(dir.path() / "Brevanto");
    // 0755 lets others read and enter but not write, so the mode is left as it is.
    ASSERT_EQ(::chmod((dir.path() / "Brevanto").c_str(), 0755), 0);
    EXPECT_TRUE(SupportFolder::ensure(dir.path()));
    EXPECT_EQ(modeOf(dir.path() / "Brevanto"), 0755u);
}

TEST(SupportFolderTest, LooseFolderOfAnotherUserIsRefusedNotChanged) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to run as root to give a folder away";
    test::TempDir dir;
    const fs::path folder = dir.path() / "Brevanto";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    auto checked = SupportFolder::check(dir.path());
    EXPECT_FALSE(checked);
    EXPECT_NE(checked.error.find("another user"), std::string::npos) << checked.error;
    // The other owner's folder keeps 0777, so the refusal comes before any permission change.
    EXPECT_EQ(modeOf(folder), 0777u);
}

TEST(SupportFolderTest, TemporaryFolderIsPrivate) {
    test::TempDir dir;
    const fs::path runtime = dir.path() / "run";
    fs::create_directory(runtime);
    // Only the owner may enter the runtime folder, so it is used.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);

    auto inRuntime = SupportFolder::temporaryFolder(runtime, dir.path() / "data");
    ASSERT_TRUE(inRuntime) << inRuntime.error;
    // Inside the runtime folder the name is lower case, unlike the support folder.
    EXPECT_EQ(*inRuntime.path, runtime / "brevanto");
    EXPECT_EQ(modeOf(*inRuntime.path), 0700u);

    // A runtime folder others may enter is not used: the support folder's own "tmp" is.
    fs::permissions(runtime, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    // Group and others may now read and enter the runtime folder, so the result falls back to tmp
    // inside the support folder under the data base, made 0700.
    auto fallback = SupportFolder::temporaryFolder(runtime, dir.path() / "data");
    ASSERT_TRUE(fallback) << fallback.error;
    EXPECT_EQ(*fallback.path, dir.path() / "data" / "Brevanto" / "tmp");
    EXPECT_EQ(modeOf(*fallback.path), 0700u);
}

TEST(SupportFolderTest, AtomicWriteReplacesWholeFile) {
    test::TempDir dir;
    const fs::path file = dir.path() / "ThermalAlmanac.json";
    ASSERT_TRUE(SupportFolder::writeFileAtomically(file, "first version, rather long"));
    // The second, shorter write must leave no tail of the first, as the exact content check shows.
    ASSERT_TRUE(SupportFolder::writeFileAtomically(file, "second"));
    EXPECT_EQ(test::readText(file), "second");
    // Written files are owner read-write only.
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"ThermalAlmanac.json"});  // no temporary file left
}

TEST(SupportFolderTest, FailedWriteKeepsOldFile) {
    test::TempDir dir;
    const fs::path file = dir.path() / "heat-2024-05-01.json";
    test::writeText(file, "old contents");

    // The file-size limit makes the write fail half-way, as a full disk would.
    FileResult result;
    {
        // The limit ends with this block, before the file is read back.
        test::FileSizeLimit small(8);
        result = SupportFolder::writeFileAtomically(file, std::string(4096, 'x'));
    }

    EXPECT_FALSE(result);
    // The error text says the file cannot be written.
    EXPECT_NE(result.error.find("cannot be written"), std::string::npos) << result.error;
    EXPECT_EQ(test::readText(file), "old contents");
    // The failed write left no temporary file behind.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"heat-2024-05-01.json"});

    // A folder in the way of the rename is left alone too.
    fs::create_directory(dir.path() / "occupied");
    test::writeText(dir.path() / "occupied" / "inside", "kept");
    // The target is a folder that is not empty, so the write is refused and the folder and its
    // file stay.
    EXPECT_FALSE(SupportFolder::writeFileAtomically(dir.path() / "occupied", "new"));
    EXPECT_EQ(test::readText(dir.path() / "occupied" / "inside"), "kept");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"heat-2024-05-01.json", "occupied"}));

    // A missing folder is reported, not created.
    EXPECT_FALSE(SupportFolder::writeFileAtomically(dir.path() / "missing" / "file.json", "x"));
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(SupportFolderTest, ReadFileTellsMissingFromUnreadable) {
    test::TempDir dir;
    auto missing = SupportFolder::readFile(dir.path() / "absent.json");
    EXPECT_FALSE(missing);
    // missing is true only for an absent file. A path that exists but cannot be read, such as the
    // folder below, fails with missing false.
    EXPECT_TRUE(missing.missing);

    auto folder = SupportFolder::readFile(dir.path());
    EXPECT_FALSE(folder);
    EXPECT_FALSE(folder.missing);

    test::writeText(dir.path() / "big", std::string(100, 'b'));
    // The size limit is inclusive: a 100-byte file fails with a limit of 99 and reads whole with
    // 100.
    EXPECT_FALSE(SupportFolder::readFile(dir.path() / "big", 99));
    auto whole = SupportFolder::readFile(dir.path() / "big", 100);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole.bytes, std::string(100, 'b'));
}

// A symbolic link in place of one of our files is not read through; a file the
// user names may be one. A folder or a pipe says what it is, without blocking.
TEST(SupportFolderTest, ReadFileRefusesLinksFoldersAndPipes) {
    test::TempDir dir;
    test::writeText(dir.path() / "elsewhere.json", "{}");
    fs::create_symlink(dir.path() / "elsewhere.json", dir.path() / "link.json");
    auto viaLink = SupportFolder::readFile(dir.path() / "link.json");
    EXPECT_FALSE(viaLink);
    EXPECT_FALSE(viaLink.missing);
    EXPECT_NE(viaLink.error.find("is a symbolic link"), std::string::npos) << viaLink.error;
    // Links::follow reads through the link, while the default refuses it and reports missing as
    // false.
    auto followed = SupportFolder::readFile(dir.path() / "link.json", 1024, SupportFolder::Links::follow);
    ASSERT_TRUE(followed) << followed.error;
    EXPECT_EQ(*followed.bytes, "{}");

    auto folder = SupportFolder::readFile(dir.path());
    EXPECT_NE(folder.error.find("is a folder"), std::string::npos) << folder.error;

    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    // The FIFO has no writer, so a plain blocking open would hang the test here.
    auto pipe = SupportFolder::readFile(dir.path() / "pipe");
    EXPECT_FALSE(pipe);
    EXPECT_NE(pipe.error.find("not a regular file"), std::string::npos) << pipe.error;
}

TEST(SupportFolderTest, MoveAsideNeverOverwrites) {
    test::TempDir dir;
    const fs::path file = dir.path() / "ThermalAlmanac.json";
    // 2024-05-01 14:22:33 UTC
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1714573353));

    test::writeText(file, "first broken");
    auto first = SupportFolder::moveAside(file, when);
    ASSERT_TRUE(first) << first.error;
    // The aside name is the file name, ".corrupt-" and the UTC time as year, month, day, hour,
    // minute and second.
    EXPECT_EQ(*first.path, dir.path() / "ThermalAlmanac.json.corrupt-20240501-142233");

    test::writeText(file, "second broken");
    auto second = SupportFolder::moveAside(file, when);
    ASSERT_TRUE(second) << second.error;
    // The same time again: the first aside file is not overwritten, and -2 is appended instead.
    EXPECT_EQ(*second.path, dir.path() / "ThermalAlmanac.json.corrupt-20240501-142233-2");

    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(test::readText(*first.path), "first broken");
    EXPECT_EQ(test::readText(*second.path), "second broken");

    auto absent = SupportFolder::moveAside(file, when);
    // With the file gone, moveAside fails and gives a reason.
    EXPECT_FALSE(absent);
    EXPECT_FALSE(absent.error.empty());
}

}  // namespace
}  // namespace brevanto
