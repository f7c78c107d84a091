/*
 * Measures host CPU use from /proc/stat text. parseProcStat reduces the aggregate cpu line to busy
 * and total tick counts, and busyFraction turns two such readings into a share between 0 and 1.
 * ProcStatLoad rereads the file on each sample and compares it with the reading kept from the
 * previous call. The first successful sample only primes that stored reading and returns none.
 */
#include "Simulated/HostLoad.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace brevanto::sim {

std::optional<CpuTimes> parseProcStat(std::string_view text) {
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        // The trailing space matches only the aggregate line; per-core lines such as cpu0 are
        // skipped.
        if (!line.starts_with("cpu ")) continue;
        line.remove_prefix(4);
        std::vector<std::uint64_t> fields;
        while (!line.empty()) {
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            if (line.empty()) break;
            std::uint64_t v = 0;
            auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), v);
            // One field that is not a number makes the whole text malformed; the rest of the text
            // is not searched for another line.
            if (ec != std::errc{}) return std::nullopt;
            fields.push_back(v);
            line.remove_prefix(static_cast<std::size_t>(ptr - line.data()));
        }
        // user nice system idle [iowait irq softirq steal guest guest_nice]; guest
        // time is already counted in user and nice.
        if (fields.size() < 4) return std::nullopt;
        CpuTimes t;
        // At most the first eight fields are summed, leaving out guest and guest_nice.
        const std::size_t counted = std::min<std::size_t>(fields.size(), 8);
        for (std::size_t i = 0; i < counted; ++i) t.total += fields[i];
        // iowait, when present, counts as idle. For example, fields 100 5 50 800 20 give total
        // 975, idle 820 and busy 155.
        std::uint64_t idle = fields[3] + (fields.size() > 4 ? fields[4] : 0);
        t.busy = t.total - idle;
        return t;
    }
    return std::nullopt;
}

std::optional<double> busyFraction(const CpuTimes& earlier, const CpuTimes& later) {
    // None when total did not advance or busy went backwards, for example after the counters
    // restart; otherwise 155 busy out of 975 ticks gives about 0.159.
    if (later.total <= earlier.total || later.busy < earlier.busy) return std::nullopt;
    const double total = static_cast<double>(later.total - earlier.total);
    const double busy = static_cast<double>(later.busy - earlier.busy);
    return std::clamp(busy / total, 0.0, 1.0);
}

ProcStatLoad::ProcStatLoad(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<double> ProcStatLoad::sample() {
    std::ifstream in(file_);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    auto now = parseProcStat(text.str());
    if (!now) return std::nullopt;
    std::optional<double> result;
    if (previous_) result = busyFraction(*previous_, *now);
    // The reading is stored even when the result is none, so the next sample compares against this
    // one.
    previous_ = now;
    return result;
}

}  // namespace brevanto::sim
