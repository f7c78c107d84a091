/*
 * RAII fixtures for tests, each changing one piece of process or file-system state in its
 * constructor and putting it back in its destructor. The constructors save only what the
 * destructors need: the old environment value, the soft file-size limit and the SIGXFSZ handler,
 * the C locale name, and whether the immutable flag was really set. ReadOnlyFolder checks its own
 * effect with a probe file, so tests learn whether the folder truly refuses writes. The free
 * functions read and write whole files and locate the repository's resources.
 */
#include "Support/TestSupport.h"

#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <locale>
#include <random>
#include <stdexcept>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace brevanto::test {

TempDir::TempDir() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device rd;
    // The name mixes the process id with a random number; create_directory returns false for an
    // existing folder, so a clash just tries another name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("brevanto-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            // Owner-only access (0700); a failure here is ignored.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary test folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before setenv, which may invalidate getenv's pointer.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_, old_->c_str(), 1);
    } else {
        ::unsetenv(name_);
    }
}

FileSizeLimit::FileSizeLimit(unsigned long bytes) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("getrlimit failed");
    savedCurrent_ = limit.rlim_cur;
    // By default SIGXFSZ ends the process; ignored, an oversized write fails with EFBIG instead.
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = savedCurrent_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, savedHandler_);
}

CommaLocaleGuard::CommaLocaleGuard() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    savedC_ = current ? current : "C";
    // The first name the C library accepts wins; if the C++ locale cannot be built from it,
    // active_ stays true anyway.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            active_ = true;
            try {
                std::locale::global(std::locale(name));
            } catch (...) {
            }
            break;
        }
    }
}

CommaLocaleGuard::~CommaLocaleGuard() {
    std::setlocale(LC_ALL, savedC_.c_str());
    // The C++ global locale goes back to classic, not to whatever it was before.
    std::locale::global(std::locale::classic());
}

ReadOnlyFolder::ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace, ec);
    // Root passes permission checks, so only the immutable flag stops it.
    if (::geteuid() == 0) setImmutable(true);
    const fs::path probe = folder_ / ".brevanto-write-probe";
    // O_EXCL creation succeeding means the folder still takes new files, so holds_ stays false and
    // the probe is removed.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
    } else {
        holds_ = true;
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    // The immutable flag also blocks permission changes, so it is cleared first.
    if (immutable_) setImmutable(false);
    std::error_code ec;
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                 ec);
}

void ReadOnlyFolder::setImmutable(bool on) {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Read-modify-write keeps the other inode flags; immutable_ changes only when the kernel
        // accepts.
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) immutable_ = on;
    }
    ::close(fd);
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

std::filesystem::path resourcesDir() { return std::filesystem::path(BREVANTO_SOURCE_DIR) / "Resources"; }

}  // namespace brevanto::test
