#pragma once
// Typed access to SMC keys over a transport. Each key's size and type are asked
// once and cached for the life of the bridge. One bridge is shared by the
// driver and the sensor poller: the transport serialises kernel calls, and the
// cache has a lock of its own that is never held across a kernel call.
#include "BrevantoShared/SMCDataCodec.h"
#include "BrevantoShared/SMCParamStruct.h"
#include "BrevantoSMC/SMCTransport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brevanto {

class SMCKernelBridge {
public:
    // A key's value bytes (at most 32), held in place: a read allocates nothing.
    class ValueBytes {
    public:
        ValueBytes() = default;
        explicit ValueBytes(std::span<const std::uint8_t> value);
        const std::uint8_t* data() const { return bytes_.data(); }
        std::size_t size() const { return count_; }
        const std::uint8_t* begin() const { return bytes_.data(); }
        const std::uint8_t* end() const { return bytes_.data() + count_; }
        std::uint8_t operator[](std::size_t index) const { return bytes_[index]; }

    private:
        std::array<std::uint8_t, SMCParamStruct::kBytesCapacity> bytes_{};
        std::size_t count_ = 0;
    };
    struct RawValue {
        ValueBytes bytes;
        SMCDataType type;
    };

    // Opens the AppleSMC user client; throws its SMCError.
    SMCKernelBridge();
    explicit SMCKernelBridge(std::unique_ptr<SMCTransport> transport);

    SMCKernelBridge(const SMCKernelBridge&) = delete;
    SMCKernelBridge& operator=(const SMCKernelBridge&) = delete;

    // Every key is four UTF-8 bytes. All of these throw SMCError.
    SMCKeyInfoData keyInfo(std::string_view key);
    RawValue readRaw(std::string_view key);
    double read(std::string_view key);
    void write(std::string_view key, double value);
    // "#KEY" truncated toward zero; a value that is not a finite 64-bit integer
    // is reported as a codec error.
    long long keyCount();
    // The key at `index`, which may hold bytes that are not letters. Refusals
    // name the pseudo-key "#IDX".
    std::string key(std::uint32_t index);
    // Whether the key's information can be read (and cached).
    bool hasKey(std::string_view key);

private:
    std::unique_ptr<SMCTransport> transport_;
    std::unordered_map<std::uint32_t, SMCKeyInfoData> keyInfoCache_;
    std::mutex cacheLock_;
};

}  // namespace brevanto
