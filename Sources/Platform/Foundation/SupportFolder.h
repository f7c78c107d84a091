#pragma once
// The application's private folders and safe file writes.
//
// The support folder is the XDG data home + "/Brevanto", created 0700. A
// folder that is a symbolic link, a plain file or owned by another user is
// refused: nothing is read from, written to or cleaned in it. A folder of ours
// that others may write to (group or world) is tightened to 0700 when it is
// checked, and refused when that fails. Every file is
// written to a temporary file in its own folder and renamed into place, and a
// stored file that cannot be read is moved aside rather than overwritten.
//
// None of these functions throws; each answers a value or the reason there is none.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto {

// A path, or why there is none; `missing` tells a folder that does not exist
// (yet) from one that is refused or cannot be examined, and `tightened` a folder
// others could write to that the check has just made 0700.
struct PathResult {
    std::optional<std::filesystem::path> path;
    std::string error;
    bool missing = false;
    bool tightened = false;
    explicit operator bool() const { return path.has_value(); }
    static PathResult success(std::filesystem::path p) { return {std::move(p), {}, false}; }
    static PathResult failure(std::string reason) { return {std::nullopt, std::move(reason), false}; }
    static PathResult absent(std::string reason) { return {std::nullopt, std::move(reason), true}; }
};

// Success, or why a step failed.
struct FileResult {
    bool ok = false;
    std::string error;
    explicit operator bool() const { return ok; }
    static FileResult success() { return {true, {}}; }
    static FileResult failure(std::string reason) { return {false, std::move(reason)}; }
};

// A whole file's bytes; `missing` tells a file that does not exist from one that cannot be read.
struct ReadResult {
    std::optional<std::string> bytes;
    bool missing = false;
    std::string error;
    explicit operator bool() const { return bytes.has_value(); }
};

namespace SupportFolder {

inline constexpr std::string_view folderName = "Brevanto";
inline constexpr std::string_view corruptSuffix = ".corrupt-";

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (the
// password database answers when HOME is unset); none when nothing is known.
std::optional<std::filesystem::path> dataHome();
// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
std::optional<std::filesystem::path> configHome();

// Where the support folder is: `base` (default: dataHome()) + "/Brevanto". Nothing is created or checked.
std::optional<std::filesystem::path> location(const std::optional<std::filesystem::path>& base = std::nullopt);

// The support folder, created with 0700 when missing (missing parents too) and
// refused when it is a symbolic link, not a folder, or owned by another user;
// one others may write to is tightened to 0700 (refused when that fails).
PathResult ensure(const std::optional<std::filesystem::path>& base = std::nullopt);

// The same check for an existing support folder, creating nothing: a missing
// folder is an error too (marked `missing`).
PathResult check(const std::optional<std::filesystem::path>& base = std::nullopt);

// Any private folder: created with 0700 when missing (missing parents too, also
// 0700) and refused when it is a symbolic link, not a folder, or owned by another
// user; an existing one that others may write to is tightened to 0700 or refused.
PathResult ensurePrivateFolder(const std::filesystem::path& folder);
// The checks (and the tightening) of ensurePrivateFolder without creating
// anything; a missing folder is an error marked `missing`.
PathResult checkPrivateFolder(const std::filesystem::path& folder);

// A private per-user folder for temporary files: $XDG_RUNTIME_DIR/brevanto
// when the runtime folder is a private folder of this user, else "tmp" in the
// support folder. Never a shared folder such as /tmp. `runtimeDir` replaces
// $XDG_RUNTIME_DIR and `supportBase` the data home (for tests).
PathResult temporaryFolder(const std::optional<std::filesystem::path>& runtimeDir = std::nullopt,
                           const std::optional<std::filesystem::path>& supportBase = std::nullopt);

// Who may read a written file: this user alone (0600), for our own files; or
// whom the user's umask lets read any new file (0666 less the umask), for a
// document saved where the user chose.
enum class FileAccess { owner, document };

// Writes `bytes` to `file` atomically: a new temporary file in the same folder
// (O_EXCL, with the access's mode), fsync, rename over the old file. On failure
// the old file is untouched and the temporary file removed.
FileResult writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                               FileAccess access = FileAccess::owner);

// Removes the temporary files writeFileAtomically(file, ...) leaves behind when
// the process is killed in the middle: "." + the file's name + ".tmp-" + twelve
// hexadecimal digits, in the file's folder. Only regular files of this user
// last changed at least `olderThan` ago go (a write in progress elsewhere is
// younger). Answers how many were removed.
std::size_t removeLeftoverTemporaryFiles(const std::filesystem::path& file,
                                         std::chrono::seconds olderThan = std::chrono::minutes(1));

// Whether reading goes through a symbolic link in the file's place: our own
// files never do (a link there is refused); a file the user names may be one.
enum class Links { refuse, follow };

// Reads a whole regular file of at most `maxBytes` bytes. A symbolic link in
// the file's place is refused unless `links` says otherwise; a folder, a device
// or a pipe is no regular file and is refused too, without blocking.
ReadResult readFile(const std::filesystem::path& file, std::size_t maxBytes = 64u * 1024u * 1024u,
                    Links links = Links::refuse);

// Renames `file` to its name + ".corrupt-" + a UTC timestamp (20240501-142233),
// adding "-2", "-3", ... when that name is taken: an existing aside file is never
// overwritten. Answers the new path.
PathResult moveAside(const std::filesystem::path& file,
                     std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

}  // namespace SupportFolder
}  // namespace brevanto
