#pragma once
// Small fixtures shared by every test suite.
#include <chrono>
#include <filesystem>
#include <limits>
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

// A whole file's bytes ("" when it cannot be read), and a file made of `text`.
std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);

// Folder of the repository's Resources/ (machine profiles, scenarios): the
// files the program carries built in, and fixtures for tests that read files.
std::filesystem::path resourcesDir();

}  // namespace brevanto::test
