#pragma once
// A small AppleSMC for tests: an IOKit backend that answers the 80-byte
// records at the byte level over an ordered key table, with switches for the
// faults a test needs (missing service, refused open, failing calls, refused
// keys, refused indexes). Its value encoders are written independently of the
// application's codec, so a test that goes through both checks one against the
// other.
#include "BrevantoShared/SMCParamStruct.h"
#include "Platform/IOKit.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevanto::test {

class FakeSMC final : public iokit::IOKitServices {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Value bytes in the SMC's order for each type.
    static Bytes sp78(double value);     // signed 8.8, big-endian
    static Bytes fpe2(double value);     // unsigned 14.2, big-endian
    static Bytes flt(float value);       // IEEE single, little-endian
    static Bytes ui8(std::uint32_t value);
    static Bytes ui16(std::uint32_t value);
    static Bytes ui32(std::uint32_t value);
    static Bytes flag(bool value);
    static std::uint32_t code(std::string_view fourChars);

    // A fault for requests about one key (or one index).
    struct Fault {
        std::optional<std::uint8_t> keyInfoResult;    // answer code of the key-information command
        std::optional<std::uint8_t> readResult;       // answer code of the read command
        std::optional<iokit::kern_return_t> callReturn;  // the structured call itself fails

        static Fault keyInfo(std::uint8_t result) { return {result, std::nullopt, std::nullopt}; }
        static Fault read(std::uint8_t result) { return {std::nullopt, result, std::nullopt}; }
        static Fault call(iokit::kern_return_t kr) { return {std::nullopt, std::nullopt, kr}; }
    };

    FakeSMC();

    // ---- the key table, in SMC index order
    // `size` defaults to the number of bytes given.
    void addKey(std::string_view name, std::string_view type, Bytes bytes, std::optional<std::uint32_t> size = {});
    // A key whose four bytes need not be text (e.g. not valid UTF-8).
    void addKeyCode(std::uint32_t code, std::string_view type, Bytes bytes);
    void setBytes(std::string_view name, Bytes bytes);
    std::size_t keyTableSize() const;

    // "#KEY" answers the table size as ui32 unless the table holds "#KEY" itself,
    // it is given a value here, or removed.
    void setKeyCount(std::string_view type, Bytes bytes);
    void removeKeyCount();
    // Indexes at or beyond the table answer a made-up key unknown to the
    // key-information command, instead of "key not found".
    void setSyntheticKeysBeyondTable(bool on);

    // ---- faults
    void setFault(std::string_view name, Fault fault);
    void clearFault(std::string_view name);
    // A fault for the key-by-index command at one index.
    struct IndexFault {
        std::optional<std::uint8_t> result;
        std::optional<iokit::kern_return_t> callReturn;

        static IndexFault refused(std::uint8_t code) { return {code, std::nullopt}; }
        static IndexFault call(iokit::kern_return_t kr) { return {std::nullopt, kr}; }
    };
    void setIndexFault(std::uint32_t index, IndexFault fault);
    void setServicePresent(bool present);
    void setOpenReturn(iokit::kern_return_t kr);

    // ---- observation
    void setRecordRequests(bool on);
    std::vector<SMCParamStruct> requests() const;
    std::size_t requestCount() const;
    std::size_t requestCount(SMCCommand command) const;
    void clearRequests();
    int releasedServices() const;
    int openConnections() const;
    int closedConnections() const;
    Bytes writtenBytes(std::string_view name) const;

    // Runs at the start of every structured call, outside the fake's lock.
    void setOnCall(std::function<void(const SMCParamStruct&)> hook);

    // ---- IOKitServices
    iokit::io_service_t getMatchingService(std::string_view className) override;
    iokit::kern_return_t serviceOpen(iokit::io_service_t service, std::uint32_t type,
                                     iokit::io_connect_t* connection) override;
    iokit::kern_return_t objectRelease(iokit::io_service_t service) override;
    iokit::kern_return_t connectCallStructMethod(iokit::io_connect_t connection, std::uint32_t selector,
                                                 const void* input, std::size_t inputSize, void* output,
                                                 std::size_t* outputSize) override;
    iokit::kern_return_t serviceClose(iokit::io_connect_t connection) override;

    static constexpr iokit::io_service_t kService = 0x5A;

private:
    struct Entry {
        std::uint32_t code;
        std::uint32_t type;
        std::uint32_t size;
        Bytes bytes;
    };
    const Entry* findLocked(std::uint32_t code) const;
    Entry* findLocked(std::uint32_t code);
    std::optional<Entry> keyCountEntryLocked() const;
    SMCParamStruct answerLocked(const SMCParamStruct& request, iokit::kern_return_t& kr);

    mutable std::mutex mutex_;
    std::vector<Entry> table_;
    std::map<std::uint32_t, Fault> faults_;
    std::map<std::uint32_t, IndexFault> indexFaults_;
    std::map<std::uint32_t, Bytes> written_;
    enum class KeyCount { fromTable, custom, absent } keyCountMode_ = KeyCount::fromTable;
    Entry customKeyCount_{};
    bool synthetic_ = false;
    bool servicePresent_ = true;
    iokit::kern_return_t openReturn_ = iokit::kIOReturnSuccess;
    bool record_ = true;
    std::vector<SMCParamStruct> requests_;
    std::size_t requestTotal_ = 0;
    std::map<std::uint8_t, std::size_t> requestsByCommand_;
    int released_ = 0;
    int opened_ = 0;
    int closed_ = 0;
    iokit::io_connect_t nextConnection_ = 0x100;
    std::vector<iokit::io_connect_t> open_;
    std::function<void(const SMCParamStruct&)> onCall_;
};

}  // namespace brevanto::test
