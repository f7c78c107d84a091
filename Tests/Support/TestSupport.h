#pragma once
// Small fixtures shared by every test suite.
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "Platform/Foundation/Clock.h"

namespace brevanto::test {

// Not-a-number and infinity, for the tables of cases that feed them to the code under test.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The wall time at a UTC date and time of day.
inline WallTime utc(std::chrono::year_month_day date, std::chrono::seconds timeOfDay = std::chrono::seconds{0}) {
    return std::chrono::sys_days{date} + timeOfDay;
}

// A fresh private folder under the build's temporary area, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable (unsets it for a null value) for one test and
// puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Holds the process's file-size limit at `bytes` for its lifetime, with the
// signal of an oversized write ignored: writes beyond it fail half-way, as on
// a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long savedCurrent_ = 0;
    void (*savedHandler_)(int) = nullptr;
};

// Switches the C and C++ global locales to a comma-decimal locale for its lifetime
// (falls back to whatever comma locale the machine has; `active()` tells whether one was found).
class CommaLocaleGuard {
public:
    CommaLocaleGuard();
    ~CommaLocaleGuard();
    CommaLocaleGuard(const CommaLocaleGuard&) = delete;
    CommaLocaleGuard& operator=(const CommaLocaleGuard&) = delete;
    bool active() const { return active_; }

private:
    std::string savedC_;
    bool active_ = false;
};

// Makes an existing folder refuse new files, renames and removals for its
// lifetime: no write permission, and for a process that passes permission
// checks (root) the file system's immutable flag as well. `holds()` tells
// whether a new file is really refused (not, for example, as root on a file
// system without that flag); tests skip when it does not.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool holds() const { return holds_; }

private:
    void setImmutable(bool on);
    std::filesystem::path folder_;
    bool immutable_ = false;
    bool holds_ = false;
};

// A whole file's bytes ("" when it cannot be read), and a file made of `text`.
std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// Folder of the repository's Resources/ (machine profiles, scenarios): the
// files the program carries built in, and fixtures for tests that read files.
std::filesystem::path resourcesDir();

}  // namespace brevanto::test
