/*
 * Holds the process-wide process-list backend in a slot whose fallback reports the list as
 * unavailable, and turns arbitrary bytes into well-formed UTF-8. repairedUtf8 walks the input
 * once, copying ASCII bytes and complete multi-byte sequences unchanged and appending
 * `replacement` for each broken run.
 */
#include "Platform/ProcessInfoSource.h"

#include "Platform/BackendSlot.h"

#include <mutex>

namespace brevanto {

namespace {

class UnavailableProcessInfoSource final : public ProcessInfoSource {
public:
    // Returns nullopt rather than an empty vector, so callers can tell "no list" from "no
    // processes".
    std::optional<std::vector<ProcessRecord>> allProcesses() override { return std::nullopt; }
};

BackendSlot<ProcessInfoSource, UnavailableProcessInfoSource>& processInfoSlot() {
    // Function-local static: built on first use, with initialisation the language makes
    // thread-safe.
    static BackendSlot<ProcessInfoSource, UnavailableProcessInfoSource> slot;
    return slot;
}

}  // namespace

std::shared_ptr<ProcessInfoSource> processInfoSource() { return processInfoSlot().get(); }

void installProcessInfoSource(std::shared_ptr<ProcessInfoSource> source) { processInfoSlot().install(std::move(source)); }

}  // namespace brevanto

namespace brevanto {

std::string repairedUtf8(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < size) {
        const unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Length of the sequence and the allowed range of its second byte.
        std::size_t length = 0;
        // Only the second byte gets a narrower range for some lead bytes; every later byte of a
        // sequence is checked against 0x80 to 0xBF.
        unsigned char secondLow = 0x80, secondHigh = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3, secondLow = 0xA0;
        } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
            length = 3;
        } else if (lead == 0xED) {
            length = 3, secondHigh = 0x9F;
        } else if (lead == 0xF0) {
            length = 4, secondLow = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            length = 4;
        } else if (lead == 0xF4) {
            length = 4, secondHigh = 0x8F;
        }
        // Lead bytes that match no branch (0x80 to 0xC1 and 0xF5 to 0xFF) each get one replacement
        // and advance by a single byte.
        if (length == 0) {
            out.append(replacement);
            ++i;
            continue;
        }
        // Count the bytes that still form a valid prefix; a break replaces that prefix.
        std::size_t valid = 1;
        while (valid < length && i + valid < size) {
            const unsigned char b = byteAt(i + valid);
            const unsigned char low = valid == 1 ? secondLow : 0x80;
            const unsigned char high = valid == 1 ? secondHigh : 0xBF;
            if (b < low || b > high) break;
            ++valid;
        }
        if (valid == length) {
            out.append(bytes.substr(i, length));
        } else {
            out.append(replacement);
        }
        // Advancing by `valid` rather than `length` lets the byte that broke the sequence be read
        // again as a new lead. For E0 80, E0 accepts no second byte below A0, so `valid` is 1 and
        // one replacement is written; 80 then gets its own replacement.
        i += valid;
    }
    return out;
}

}  // namespace brevanto
