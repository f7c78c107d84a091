// A day's heat file: any text reads as a day's totals or as unreadable (the
// file is then moved aside), the totals rank into at most eight sources with
// shares of 0 to 1, and totals written as the sampler writes them read back equal.
#include <nlohmann/json.hpp>

#include "BrevantoApp/Engine/HeatAttributionSampler.h"
#include "FuzzSupport.h"

using namespace brevanto;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto totals = HeatAttributionLedger::decodeDayFile(fuzz::text(data, size));
    if (!totals) return 0;
    std::vector<std::pair<std::string, double>> entries(totals->begin(), totals->end());
    const auto sources = HeatAttributionLedger::aggregate(entries);
    FUZZ_CHECK(sources.size() <= HeatAttributionLedger::maxSources);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        FUZZ_CHECK(sources[i].cpuShare >= 0 && sources[i].cpuShare <= 1);
        if (i > 0) FUZZ_CHECK(sources[i - 1].cpuSeconds >= sources[i].cpuSeconds);
    }
    nlohmann::json written = nlohmann::json::object();
    for (const auto& [name, seconds] : *totals) written[name] = seconds;
    const auto text = nlohmann::json{{"totals", written}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    FUZZ_CHECK(HeatAttributionLedger::decodeDayFile(text) == totals);
    return 0;
}
