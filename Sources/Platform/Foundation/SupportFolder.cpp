/*
 * Finds the user's XDG folders and keeps the application's folders private. Each folder is
 * lstat'ed and judged by judgeExisting: it must not be a link, must be a folder and must belong to
 * the effective user. When group or others may write to it, tightened resets it to 0700. ensure,
 * check and temporaryFolder build on ensurePrivateFolder and checkPrivateFolder. Files are written
 * through an exclusive temporary file and a rename, read only when regular and within a size
 * limit, and moved aside under a name that is never reused.
 */
#include "Platform/Foundation/SupportFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <system_error>
#include <vector>

#include "Platform/Foundation/Format.h"

namespace brevanto::SupportFolder {

namespace fs = std::filesystem;

namespace {

// Quotes the path: /x/y with "is not a folder" gives "\"/x/y\" is not a folder". The reserve
// counts the two quotes and the space.
std::string describe(const fs::path& path, std::string_view what) {
    std::string text;
    text.reserve(path.native().size() + what.size() + 3);
    text.append(1, '"').append(path.native()).append("\" ").append(what);
    return text;
}

std::string errnoText(int error) { return std::generic_category().message(error); }

std::optional<fs::path> absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    // Relative values are invalid for the XDG variables and are ignored.
    if (value && value[0] == '/') return fs::path(value);
    return std::nullopt;
}

std::optional<fs::path> homeFolder() {
    // HOME is used when it is absolute. Otherwise the effective user's password entry is asked,
    // with a 16 KiB buffer, and a relative or empty home there is ignored too.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return fs::path(home);
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        return fs::path(found->pw_dir);
    }
    return std::nullopt;
}

// The refusal rules for an existing entry at `folder`.
PathResult judgeExisting(const fs::path& folder, const struct stat& info) {
    // Callers pass lstat results, so a link is seen as a link and not as its target. Because this
    // check runs first, a link to a folder is reported as a link.
    if (S_ISLNK(info.st_mode)) return PathResult::failure(describe(folder, "is a symbolic link"));
    if (!S_ISDIR(info.st_mode)) return PathResult::failure(describe(folder, "is not a folder"));
    if (info.st_uid != ::geteuid()) return PathResult::failure(describe(folder, "is owned by another user"));
    return PathResult::success(folder);
}

constexpr mode_t othersMayWrite = S_IWGRP | S_IWOTH;

// A folder of ours that others may write to is made 0700 again, through a
// descriptor of the very folder that was judged (no symbolic link followed, the
// same device and inode), so nothing swapped in meanwhile is changed instead.
PathResult tightened(const fs::path& folder, const struct stat& judged) {
    // O_NOFOLLOW and O_DIRECTORY make the open fail rather than follow a link put in the folder's
    // place meanwhile.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return PathResult::failure(describe(folder, "is writable by others and cannot be made private: " +
                                                        errnoText(errno)));
    }
    struct stat now {};
    int error = 0;
    if (::fstat(fd, &now) != 0) {
        error = errno;
    } else if (now.st_dev != judged.st_dev || now.st_ino != judged.st_ino || now.st_uid != ::geteuid()) {
        error = EBUSY;
    } else if (::fchmod(fd, 0700) != 0) {
        error = errno;
    }
    ::close(fd);
    if (error != 0) {
        return PathResult::failure(describe(folder, "is writable by others and cannot be made private: " +
                                                        errnoText(error)));
    }
    PathResult result = PathResult::success(folder);
    result.tightened = true;
    return result;
}

// The rules for a folder of our own: judgeExisting, and a folder others may
// write to is tightened to 0700 or refused.
PathResult judgeOwnFolder(const fs::path& folder, const struct stat& info) {
    if (auto judged = judgeExisting(folder, info); !judged) return judged;
    // Only the group and other write bits count here, so a folder with mode 0755 is accepted as it
    // is.
    if ((info.st_mode & othersMayWrite) != 0) return tightened(folder, info);
    return PathResult::success(folder);
}

// Creates every missing folder above `folder` with 0700; existing ones are left as they are.
FileResult createMissingParents(const fs::path& folder) {
    fs::path prefix;
    const fs::path parent = folder.parent_path();
    // Walks the parent's components: for /a/b/c the prefixes are /, /a and /a/b. The root and any
    // empty part are skipped.
    for (const auto& part : parent) {
        prefix /= part;
        if (prefix == prefix.root_path() || part.empty()) continue;
        struct stat info {};
        if (::lstat(prefix.c_str(), &info) == 0) continue;
        if (errno != ENOENT) return FileResult::failure(describe(prefix, "cannot be examined: " + errnoText(errno)));
        // EEXIST is accepted because another process may create the same folder between the lstat
        // and the mkdir.
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return FileResult::failure(describe(prefix, "cannot be created: " + errnoText(errno)));
        }
    }
    return FileResult::success();
}

std::string twoDigits(int value) {
    std::string text = Format::integer(value);
    // Pads to two digits: 7 gives "07", 12 stays "12".
    return text.size() < 2 ? "0" + text : text;
}

std::string timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc {};
    // If gmtime_r fails, the seconds since the epoch are used. Otherwise the form is
    // YYYYMMDD-HHMMSS, with tm_year counted from 1900 and tm_mon from 0.
    if (!::gmtime_r(&seconds, &utc)) return Format::integer(static_cast<long long>(seconds));
    return Format::integer(utc.tm_year + 1900) + twoDigits(utc.tm_mon + 1) + twoDigits(utc.tm_mday) + "-" +
           twoDigits(utc.tm_hour) + twoDigits(utc.tm_min) + twoDigits(utc.tm_sec);
}

constexpr std::string_view temporaryInfix = ".tmp-";
constexpr std::size_t randomSuffixLength = 12;

// For a file named prefs.json this gives ".prefs.json.tmp-", a hidden name that
// removeLeftoverTemporaryFiles matches exactly.
std::string temporaryPrefix(const std::string& name) { return "." + name + std::string(temporaryInfix); }

std::string randomSuffix() {
    // One generator per thread, seeded once from random_device, so concurrent writers need no
    // lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t bits = generator();
    std::string text;
    // The twelve hex digits take the low 48 bits of one 64-bit draw, four bits per digit, lowest
    // first.
    for (std::size_t i = 0; i < randomSuffixLength; ++i) {
        text += digits[bits & 0xF];
        bits >>= 4;
    }
    return text;
}

bool writeAll(int fd, std::string_view bytes, int& error) {
    const char* cursor = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop advances the cursor. An interrupted
        // call is retried; any other error is handed back through `error`.
        const ssize_t written = ::write(fd, cursor, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        cursor += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Renames without ever replacing an existing target. Answers 0 or an errno value.
int renameNoReplace(const fs::path& from, const fs::path& to) {
    // RENAME_NOREPLACE makes the rename fail with EEXIST when `to` exists. Only the errors meaning
    // the flag is unsupported lead to the link path.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // The file system cannot rename exclusively: a hard link fails on an existing name instead.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    return errno;
}

}  // namespace

std::optional<fs::path> dataHome() {
    if (auto xdg = absoluteEnv("XDG_DATA_HOME")) return xdg;
    if (auto home = homeFolder()) return *home / ".local" / "share";
    return std::nullopt;
}

std::optional<fs::path> configHome() {
    if (auto xdg = absoluteEnv("XDG_CONFIG_HOME")) return xdg;
    if (auto home = homeFolder()) return *home / ".config";
    return std::nullopt;
}

std::optional<fs::path> location(const std::optional<fs::path>& base) {
    auto root = base ? base : dataHome();
    if (!root) return std::nullopt;
    return *root / std::string(folderName);
}

PathResult checkPrivateFolder(const fs::path& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        const int error = errno;
        const std::string reason = describe(folder, "cannot be examined: " + errnoText(error));
        // Only ENOENT is marked missing. Any other lstat failure, such as EACCES, is a plain
        // failure.
        return error == ENOENT ? PathResult::absent(reason) : PathResult::failure(reason);
    }
    return judgeOwnFolder(folder, info);
}

PathResult ensurePrivateFolder(const fs::path& folder) {
    if (folder.empty()) return PathResult::failure("no folder given");
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0) return judgeOwnFolder(folder, info);
    if (errno != ENOENT) return PathResult::failure(describe(folder, "cannot be examined: " + errnoText(errno)));
    if (auto parents = createMissingParents(folder); !parents) return PathResult::failure(parents.error);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        // The creation mode went through the umask; set the intended one exactly.
        ::chmod(folder.c_str(), 0700);
    } else if (errno != EEXIST) {
        return PathResult::failure(describe(folder, "cannot be created: " + errnoText(errno)));
    }
    // Judge what is there now, also when someone else created it meanwhile.
    return checkPrivateFolder(folder);
}

PathResult ensure(const std::optional<fs::path>& base) {
    auto folder = location(base);
    if (!folder) return PathResult::failure("no data folder is known for this user");
    return ensurePrivateFolder(*folder);
}

PathResult check(const std::optional<fs::path>& base) {
    auto folder = location(base);
    if (!folder) return PathResult::failure("no data folder is known for this user");
    return checkPrivateFolder(*folder);
}

PathResult temporaryFolder(const std::optional<fs::path>& runtimeDir, const std::optional<fs::path>& supportBase) {
    // An explicit runtimeDir wins over XDG_RUNTIME_DIR, which counts only when it is absolute.
    auto runtime = runtimeDir ? runtimeDir : absoluteEnv("XDG_RUNTIME_DIR");
    if (runtime) {
        struct stat info {};
        // The runtime folder qualifies only when it is this user's and nobody else may enter it.
        if (::lstat(runtime->c_str(), &info) == 0 && judgeExisting(*runtime, info) &&
            (info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
            // If the brevanto folder cannot be made here, the support folder's tmp is used instead
            // of failing.
            if (auto folder = ensurePrivateFolder(*runtime / "brevanto")) return folder;
        }
    }
    auto support = ensure(supportBase);
    if (!support) return support;
    return ensurePrivateFolder(*support.path / "tmp");
}

FileResult writeFileAtomically(const fs::path& file, std::string_view bytes, FileAccess access) {
    // A path such as "dir/" has an empty filename and names nothing to write.
    if (file.filename().empty()) return FileResult::failure(describe(file, "names no file"));
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string name = file.filename().string();

    fs::path temporary;
    int fd = -1;
    // O_EXCL makes a taken name fail with EEXIST, and a new random name is then tried, up to 100
    // times. Any other error ends the write at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder / (temporaryPrefix(name) + randomSuffix());
        // A document's mode goes through the umask on creation, as any new file's does.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    access == FileAccess::document ? 0666 : 0600);
        if (fd < 0 && errno != EEXIST) {
            return FileResult::failure(describe(file, "cannot be written: " + errnoText(errno)));
        }
    }
    if (fd < 0) return FileResult::failure(describe(file, "cannot be written: no free temporary name"));

    // Used by every later step: it closes the descriptor if it is still open and removes the
    // temporary file, so the target file is never touched.
    auto fail = [&](int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return FileResult::failure(describe(file, "cannot be written: " + errnoText(error)));
    };

    int error = 0;
    // The open mode went through the umask, so owner files get exactly 0600 here. A document keeps
    // 0666 less the umask.
    if (access == FileAccess::owner && ::fchmod(fd, 0600) != 0) return fail(errno);
    if (!writeAll(fd, bytes, error)) return fail(error);
    // The data reaches the disk before the rename, so after a crash the name holds either the old
    // or the complete new contents.
    if (::fsync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    // Marked closed before the result is checked, so fail does not close the descriptor a second
    // time.
    fd = -1;
    if (closed != 0) return fail(errno);
    // rename replaces an existing file in one step, so readers see the old file or the new one,
    // never a partial one.
    if (::rename(temporary.c_str(), file.c_str()) != 0) return fail(errno);

    // Make the rename itself durable; a failure here does not undo the write.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return FileResult::success();
}

std::size_t removeLeftoverTemporaryFiles(const fs::path& file, std::chrono::seconds olderThan) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = temporaryPrefix(file.filename().string());
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    // Files changed after the cutoff are skipped: with olderThan at 60 s, a file changed 30 s ago
    // stays.
    const std::time_t cutoff = std::time(nullptr) - static_cast<std::time_t>(olderThan.count());
    std::size_t removed = 0;
    std::error_code ec;
    // Any error, including a missing folder, ends the scan, and the count so far is answered.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only names of exactly the prefix plus 12 lowercase hex digits match, the shape
        // randomSuffix produces.
        if (name.size() != prefix.size() + randomSuffixLength || !name.starts_with(prefix)) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), isHex)) continue;
        struct stat info {};
        // lstat, so a link with a matching name is not followed and, not being a regular file, is
        // left alone.
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (info.st_mtime > cutoff) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

ReadResult readFile(const fs::path& file, std::size_t maxBytes, Links links) {
    ReadResult result;
    // Non-blocking, so a named pipe put in a file's place cannot hang the reader.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(file.c_str(), flags);
    if (fd < 0) {
        const int error = errno;
        // Only ENOENT counts as missing, so callers can tell a first run from an unreadable file.
        result.missing = error == ENOENT;
        // ELOOP is what O_NOFOLLOW gives for a link in the file's place.
        result.error = error == ELOOP && links == Links::refuse ? describe(file, "is a symbolic link")
                       : error == EISDIR                        ? describe(file, "is a folder, not a file")
                                                                : describe(file, "cannot be read: " + errnoText(error));
        return result;
    }
    struct stat info {};
    // The type is checked on the open descriptor, so a pipe, a device or a folder is refused
    // before any read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = S_ISDIR(info.st_mode) ? describe(file, "is a folder, not a file")
                                             : describe(file, "is not a regular file");
        return result;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.error = describe(file, "cannot be read: " + errnoText(errno));
            ::close(fd);
            return result;
        }
        if (got == 0) break;
        // The limit is checked before appending: a file of exactly maxBytes is read, and one byte
        // more is refused.
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
            ::close(fd);
            result.error = describe(file, "is too large");
            return result;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    result.bytes = std::move(bytes);
    return result;
}

PathResult moveAside(const fs::path& file, std::chrono::system_clock::time_point when) {
    const std::string stem = file.string() + std::string(corruptSuffix) + timestamp(when);
    // The first try has no number, then "-2" up to "-1000" follow. Only EEXIST moves on to the
    // next name; any other error is answered at once.
    for (int n = 1; n <= 1000; ++n) {
        const fs::path candidate = n == 1 ? fs::path(stem) : fs::path(stem + "-" + Format::integer(n));
        const int error = renameNoReplace(file, candidate);
        if (error == 0) return PathResult::success(candidate);
        if (error != EEXIST) return PathResult::failure(describe(file, "cannot be moved aside: " + errnoText(error)));
    }
    return PathResult::failure(describe(file, "cannot be moved aside: every aside name is taken"));
}

}  // namespace brevanto::SupportFolder
