#pragma once
// The 80-byte parameter record exchanged with the AppleSMC kernel user client,
// in host byte order. Shared by the SMC library (which builds requests) and the
// simulated Mac (which answers them), so both agree on every byte.
//
// Every gap in the record is a named member: the record has no implicit
// padding, so a request that starts zeroed stays zeroed wherever the code does
// not write, and a byte-wise copy carries exactly what the kernel sees.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace brevanto {

struct SMCVersion {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint8_t build = 0;
    std::uint8_t reserved = 0;
    std::uint16_t release = 0;
    bool operator==(const SMCVersion&) const = default;
};

struct SMCPLimitData {
    std::uint16_t version = 0;
    std::uint16_t length = 0;
    std::uint32_t cpuPLimit = 0;
    std::uint32_t gpuPLimit = 0;
    std::uint32_t memPLimit = 0;
    bool operator==(const SMCPLimitData&) const = default;
};

// Nine bytes on the wire: the field after it starts at the next even offset,
// so the structure is packed rather than rounded up to twelve bytes.
struct __attribute__((packed)) SMCKeyInfoData {
    std::uint32_t dataSize = 0;      // value length in bytes
    std::uint32_t dataType = 0;      // type as a four-character code
    std::uint8_t dataAttributes = 0;
    bool operator==(const SMCKeyInfoData& other) const {
        return dataSize == other.dataSize && dataType == other.dataType &&
               dataAttributes == other.dataAttributes;
    }
};

// What the request's `data8` asks for.
enum class SMCCommand : std::uint8_t {
    readBytes = 5,        // value of `key`, `keyInfo.dataSize` bytes
    writeBytes = 6,       // `bytes` into `key` (size and type given)
    getKeyFromIndex = 8,  // the key at index `data32`
    readKeyInfo = 9,      // size, type and attributes of `key`
};

// The SMC's answer codes in `result`.
inline constexpr std::uint8_t kSMCResultSuccess = 0x00;
inline constexpr std::uint8_t kSMCResultKeyNotFound = 0x84;
inline constexpr std::uint8_t kSMCResultNotReadable = 0x85;
inline constexpr std::uint8_t kSMCResultNotWritable = 0x86;

struct SMCParamStruct {
    static constexpr std::size_t kBytesCapacity = 32;

    std::uint32_t key;
    SMCVersion vers;
    std::uint8_t gapAfterVers[2];
    SMCPLimitData pLimitData;
    SMCKeyInfoData keyInfo;
    std::uint8_t gapAfterKeyInfo;
    std::uint16_t padding;
    std::uint8_t result;
    std::uint8_t status;
    std::uint8_t data8;
    std::uint8_t gapAfterData8;
    std::uint32_t data32;
    std::uint8_t bytes[kBytesCapacity];

    // The all-zero record every request starts from.
    SMCParamStruct() { std::memset(static_cast<void*>(this), 0, sizeof(SMCParamStruct)); }

    // The first min(max(count, 0), 32) value bytes.
    std::vector<std::uint8_t> valueBytes(long long count) const {
        const std::span<const std::uint8_t> value = valueSpan(count);
        return std::vector<std::uint8_t>(value.begin(), value.end());
    }
    // The same bytes in place, without a copy.
    std::span<const std::uint8_t> valueSpan(long long count) const {
        return {bytes, static_cast<std::size_t>(std::clamp<long long>(count, 0, kBytesCapacity))};
    }

    // Up to 32 of `values` at the start of `bytes`; every other position becomes 0.
    void setValueBytes(std::span<const std::uint8_t> values) {
        const std::size_t n = std::min(values.size(), kBytesCapacity);
        std::memset(bytes, 0, kBytesCapacity);
        if (n > 0) std::memcpy(bytes, values.data(), n);
    }

    SMCCommand command() const { return static_cast<SMCCommand>(data8); }
    void setCommand(SMCCommand c) { data8 = static_cast<std::uint8_t>(c); }

    // Byte-wise comparison: the record is what crosses into the kernel.
    bool operator==(const SMCParamStruct& other) const {
        return std::memcmp(this, &other, sizeof(SMCParamStruct)) == 0;
    }
};

// The layout the kernel expects, byte for byte.
static_assert(sizeof(SMCVersion) == 6);
static_assert(sizeof(SMCPLimitData) == 16);
static_assert(sizeof(SMCKeyInfoData) == 9);
static_assert(sizeof(SMCParamStruct) == 80);
static_assert(std::is_trivially_copyable_v<SMCParamStruct>);
static_assert(std::has_unique_object_representations_v<SMCParamStruct>,
              "SMCParamStruct must have no implicit padding");
static_assert(offsetof(SMCParamStruct, key) == 0);
static_assert(offsetof(SMCParamStruct, vers) == 4);
static_assert(offsetof(SMCParamStruct, vers) + offsetof(SMCVersion, major) == 4);
static_assert(offsetof(SMCParamStruct, vers) + offsetof(SMCVersion, minor) == 5);
static_assert(offsetof(SMCParamStruct, vers) + offsetof(SMCVersion, build) == 6);
static_assert(offsetof(SMCParamStruct, vers) + offsetof(SMCVersion, reserved) == 7);
static_assert(offsetof(SMCParamStruct, vers) + offsetof(SMCVersion, release) == 8);
static_assert(offsetof(SMCParamStruct, gapAfterVers) == 10);
static_assert(offsetof(SMCParamStruct, pLimitData) == 12);
static_assert(offsetof(SMCParamStruct, pLimitData) + offsetof(SMCPLimitData, version) == 12);
static_assert(offsetof(SMCParamStruct, pLimitData) + offsetof(SMCPLimitData, length) == 14);
static_assert(offsetof(SMCParamStruct, pLimitData) + offsetof(SMCPLimitData, cpuPLimit) == 16);
static_assert(offsetof(SMCParamStruct, pLimitData) + offsetof(SMCPLimitData, gpuPLimit) == 20);
static_assert(offsetof(SMCParamStruct, pLimitData) + offsetof(SMCPLimitData, memPLimit) == 24);
static_assert(offsetof(SMCParamStruct, keyInfo) == 28);
static_assert(offsetof(SMCParamStruct, keyInfo) + offsetof(SMCKeyInfoData, dataSize) == 28);
static_assert(offsetof(SMCParamStruct, keyInfo) + offsetof(SMCKeyInfoData, dataType) == 32);
static_assert(offsetof(SMCParamStruct, keyInfo) + offsetof(SMCKeyInfoData, dataAttributes) == 36);
static_assert(offsetof(SMCParamStruct, gapAfterKeyInfo) == 37);
static_assert(offsetof(SMCParamStruct, padding) == 38);
static_assert(offsetof(SMCParamStruct, result) == 40);
static_assert(offsetof(SMCParamStruct, status) == 41);
static_assert(offsetof(SMCParamStruct, data8) == 42);
static_assert(offsetof(SMCParamStruct, gapAfterData8) == 43);
static_assert(offsetof(SMCParamStruct, data32) == 44);
static_assert(offsetof(SMCParamStruct, bytes) == 48);

}  // namespace brevanto
