// The login item as an XDG autostart entry: the entry's text and its quoting,
// the round trip through register, status and unregister, the desktop's own
// "off" switches, and failures that leave what was there untouched.
#include "Platform/Linux/XdgAutostartLoginItem.h"

#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace brevanto {
namespace {

namespace fs = std::filesystem;

// Arguments are joined by spaces and quoted only when they hold a reserved character or are empty.
// '%' is doubled rather than quoted. Control characters such as a newline or an escape make the
// whole value nullopt.
TEST(XdgAutostartExec, ArgumentsAreQuotedAndEscapedAsTheDesktopEntryRulesAsk) {
    struct Case {
        const char* label;
        std::vector<std::string> argv;
        std::optional<std::string> exec;
    };
    const Case cases[] = {
        {"plain", {"/usr/bin/brevanto"}, "/usr/bin/brevanto"},
        {"space", {"/opt/My Apps/brevanto"}, "\"/opt/My Apps/brevanto\""},
        // Inside quotes '"', '`', '$' and '\' take a backslash; the value's own
        // escape then doubles every backslash.
        {"shell characters", {"/tmp/a\"b`c$d"}, "\"/tmp/a\\\\\"b\\\\`c\\\\$d\""},
        {"backslash", {"/tmp/a\\b"}, "\"/tmp/a\\\\\\\\b\""},
        {"percent is no field code", {"/tmp/100%/x"}, "/tmp/100%%/x"},
        {"semicolon and ampersand", {"/tmp/a;b&c"}, "\"/tmp/a;b&c\""},
        {"arguments", {"/usr/bin/brevanto", "--hidden", ""}, "/usr/bin/brevanto --hidden \"\""},
        {"newline refused", {"/tmp/a\nb"}, std::nullopt},
        {"escape character refused", {"/tmp/a\x1b" "b"}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(XdgAutostartLoginItem::execValue(c.argv), c.exec) << c.label;
}

// Only keys in the [Desktop Entry] group count. Space around keys and values is trimmed and
// comment lines are skipped; Hidden=true or X-GNOME-Autostart-enabled=false means the entry will
// not start.
TEST(XdgAutostartEntry, TheDesktopsOffSwitchesAreHonoured) {
    struct Case {
        const char* label;
        const char* text;
        bool starts;
    };
    const Case cases[] = {
        {"ours", "[Desktop Entry]\nType=Application\nExec=x\nX-GNOME-Autostart-enabled=true\n", true},
        {"hidden", "[Desktop Entry]\nExec=x\nHidden=true\n", false},
        {"turned off in the desktop's settings", "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
        {"spaces around", "[Desktop Entry]\n  Hidden = true  \n", false},
        {"another group", "[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n", true},
        {"a comment", "[Desktop Entry]\n# Hidden=true\nExec=x\n", true},
        {"not hidden", "[Desktop Entry]\nHidden=false\n", true},
    };
    for (const Case& c : cases) EXPECT_EQ(XdgAutostartLoginItem::startsAtLogin(c.text), c.starts) << c.label;
}

class XdgAutostart : public ::testing::Test {
protected:
    XdgAutostartLoginItem::Options options() {
        XdgAutostartLoginItem::Options o;
        // Every item in these tests writes under the test's temporary folder, never under the
        // user's real config.
        o.folder = folder.path() / "config" / "autostart";
        o.executable = "/opt/Brevanto Apps/brevanto";
        return o;
    }
    // The file the item is expected to write for its default app ID.
    fs::path entry() { return folder.path() / "config" / "autostart" / "com.brevanto.app.desktop"; }

    test::TempDir folder;
};

TEST_F(XdgAutostart, RegisterWritesTheEntryStatusReadsItUnregisterRemovesIt) {
    XdgAutostartLoginItem item(options());
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    item.registerItem();  // the folder is made as well
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(test::readText(entry()),
              "[Desktop Entry]\nType=Application\nName=Brevanto\nComment=Fan control for the simulated Mac\n"
              "Exec=\"/opt/Brevanto Apps/brevanto\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1);

    // The user turned it off in the desktop's settings: off here too, and on again when asked.
    test::writeText(entry(), "[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n");
    // An entry the desktop has switched off counts as not registered, and registering again
    // rewrites it as enabled.
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    item.registerItem();
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    item.unregisterItem();
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    // Unregistering when there is no entry is not an error.
    item.unregisterItem();  // already off: no error
}

TEST_F(XdgAutostart, TheFolderFollowsTheConfigHomeAndAnUnsafeIDNamesNoFile) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    // The value is copied, since setenv may invalidate the pointer getenv returned.
    const std::string config = savedConfig ? savedConfig : "";

    ::setenv("XDG_CONFIG_HOME", (folder.path() / "xdg").c_str(), 1);
    EXPECT_EQ(XdgAutostartLoginItem::defaultFolder(), folder.path() / "xdg" / "autostart");

    XdgAutostartLoginItem::Options o = options();
    // With no folder given, the item falls back to defaultFolder(), which here follows the
    // XDG_CONFIG_HOME just set.
    o.folder.reset();
    o.appID = "../escape";
    XdgAutostartLoginItem badID(o);
    // An app ID that could leave the folder names no file, so status reports notFound and register
    // throws.
    EXPECT_EQ(badID.entryFile(), std::nullopt);
    EXPECT_EQ(badID.status(), LoginItemStatus::notFound);
    EXPECT_THROW(badID.registerItem(), PlatformError);

    // The environment is restored whatever the checks above found, because EXPECT failures do not
    // end the test.
    if (savedConfig) {
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

TEST_F(XdgAutostart, AFailedChangeSaysWhyAndLeavesTheEntryAsItWas) {
    XdgAutostartLoginItem item(options());
    item.registerItem();
    const std::string before = test::readText(entry());

    XdgAutostartLoginItem::Options unsafe = options();
    // A newline cannot be written into an Exec value, so registering fails before anything is
    // written.
    unsafe.executable = "/tmp/two\nlines";
    try {
        XdgAutostartLoginItem(unsafe).registerItem();
        ADD_FAILURE() << "an executable path with a newline was written";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), LoginItemErrors::domain);
        EXPECT_EQ(error.code(), LoginItemErrors::fileErrorCode);
    }
    // The failed register from another item left the earlier entry byte for byte as it was.
    EXPECT_EQ(test::readText(entry()), before);

    test::ReadOnlyFolder readOnly(entry().parent_path());
    // On a file system that still permits writing into a read-only folder, the checks below would
    // prove nothing, so the test is skipped.
    if (!readOnly.holds()) GTEST_SKIP() << "this file system lets the test write into a read-only folder";
    try {
        item.unregisterItem();
        ADD_FAILURE() << "removing from a read-only folder succeeded";
    } catch (const PlatformError& error) {
        EXPECT_NE(error.description().find("cannot be removed"), std::string::npos) << error.description();
    }
    // Registering again into the read-only folder fails too, even though the entry it would write
    // is already there.
    EXPECT_THROW(item.registerItem(), PlatformError);
    EXPECT_EQ(test::readText(entry()), before);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

}  // namespace
}  // namespace brevanto
