// History export, pins.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <QPointer>

#include <chrono>
#include <utility>

#include "BrevantoApp/Engine/FailureTexts.h"
#include "Platform/Concurrency/Background.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SupportFolder.h"

namespace brevanto {

namespace {

// The file written, or why not; runs on the thread pool.
PathResult writeExport(std::optional<std::filesystem::path> configuredFolder, std::string fileName,
                       std::string text) {
    const PathResult folder =
        configuredFolder ? SupportFolder::ensurePrivateFolder(*configuredFolder) : SupportFolder::temporaryFolder();
    if (!folder) return folder;
    const std::filesystem::path file = *folder.path / fileName;
    if (const FileResult written = SupportFolder::writeFileAtomically(file, text); !written) {
        return PathResult::failure(written.error);
    }
    return PathResult::success(file);
}

// The saved copy is the user's document: it takes the mode any file the user
// saves gets (the umask's), not the private mode of our own files.
FileResult copyExport(const std::filesystem::path& exported, const std::filesystem::path& destination) {
    const ReadResult read = SupportFolder::readFile(exported);
    if (!read) return FileResult::failure(read.error);
    return SupportFolder::writeFileAtomically(destination, *read.bytes, SupportFolder::FileAccess::document);
}

// A failed export is the last error, and one log line.
// The reason (with the file's path) goes to the log; the Settings form shows
// a plain sentence for this text.
std::string exportFailure(const std::string& reason) {
    std::string text = std::string(FailureTexts::exportFailedPrefix) + reason;
    Log::engine().error("%{public}s", text);
    return text;
}

}  // namespace

std::string BrevantoEngine::historyExportFileName(WallTime now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return "Brevanto-History-" + std::to_string(seconds) + ".csv";
}

// The text is made here, on the main thread; the thread pool only writes it.
// Two exports in the same second share a name: the later one replaces the first.
QCoro::Task<std::optional<std::filesystem::path>> BrevantoEngine::exportHistoryCSV() {
    const QPointer<BrevantoEngine> alive(this);
    auto write = [folder = environment_.temporaryDirectory, name = historyExportFileName(environment_.clocks.wall->now()),
                  text = TelemetryStore::csv(telemetry_.history())]() mutable {
        return writeExport(std::move(folder), std::move(name), std::move(text));
    };
    auto writing = runInBackground(write);
    const PathResult written = co_await std::move(writing);
    if (!written) {
        std::string failure = exportFailure(written.error);
        if (alive) lastError.assign(std::move(failure));
        co_return std::nullopt;
    }
    co_return written.path;
}

QCoro::Task<bool> BrevantoEngine::saveHistoryExport(std::filesystem::path exported, std::filesystem::path destination) {
    const QPointer<BrevantoEngine> alive(this);
    auto copy = [exported = std::move(exported), destination = std::move(destination)] {
        return copyExport(exported, destination);
    };
    auto copying = runInBackground(copy);
    const FileResult copied = co_await std::move(copying);
    if (!copied) {
        std::string failure = exportFailure(copied.error);
        if (alive) lastError.assign(std::move(failure));
    }
    co_return static_cast<bool>(copied);
}

void BrevantoEngine::togglePin(const std::string& key) {
    pinnedSensorKeys.modify([&](std::set<std::string>& keys) {
        if (!keys.erase(key)) keys.insert(key);
    });
    pinnedSensorStore_.save(pinnedSensorKeys());
}

}  // namespace brevanto
