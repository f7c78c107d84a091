/*
 * Implements SMC key access on top of a transport. Each operation builds an SMCParamStruct, sets
 * its command, makes one call and turns the answer's result code into an SMCError. Reads and
 * writes first get the key's size and type from keyInfo, which caches them per four-character code
 * under cacheLock_. Values go through SMCDataCodec, and its errors are rewrapped as codec errors
 * that name the key and the direction.
 */
#include "BrevantoSMC/SMCKernelBridge.h"

#include "BrevantoSMC/IOKitSMCTransport.h"
#include "BrevantoSMC/SMCError.h"
#include "Platform/Foundation/Format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brevanto {

SMCKernelBridge::SMCKernelBridge() : transport_(std::make_unique<IOKitSMCTransport>()) {}

SMCKernelBridge::SMCKernelBridge(std::unique_ptr<SMCTransport> transport) : transport_(std::move(transport)) {}

namespace {
void throwOnResult(std::uint8_t result, std::string_view key) {
    // mapResult gives no error for success, so nothing is thrown then.
    if (auto error = mapResult(result, key)) throw std::move(*error);
}
}  // namespace

SMCKeyInfoData SMCKernelBridge::keyInfo(std::string_view key) {
    const std::uint32_t code = FourCC::code(key);
    {
        std::lock_guard lock(cacheLock_);
        // A hit returns a copy of the cached info, so the lock is released before the caller uses
        // it.
        if (auto it = keyInfoCache_.find(code); it != keyInfoCache_.end()) return it->second;
    }
    // Asked without the lock, so a miss never blocks other readers; two
    // simultaneous misses both ask and store the same answer.
    SMCParamStruct request;
    request.key = code;
    request.setCommand(SMCCommand::readKeyInfo);
    const SMCParamStruct answer = transport_->call(request);
    // A refused key throws before anything is cached, so only answered keys are stored and a
    // missing key is asked about again on every lookup.
    throwOnResult(answer.result, key);
    const SMCKeyInfoData info = answer.keyInfo;
    {
        std::lock_guard lock(cacheLock_);
        keyInfoCache_[code] = info;
    }
    return info;
}

SMCKernelBridge::ValueBytes::ValueBytes(std::span<const std::uint8_t> value)
    : count_(std::min(value.size(), bytes_.size())) {
    std::memcpy(bytes_.data(), value.data(), count_);
}

SMCKernelBridge::RawValue SMCKernelBridge::readRaw(std::string_view key) {
    const SMCKeyInfoData info = keyInfo(key);
    SMCParamStruct request;
    request.key = FourCC::code(key);
    // The read request carries the size from keyInfo, and valueSpan takes that many bytes of the
    // answer.
    request.keyInfo.dataSize = info.dataSize;
    request.setCommand(SMCCommand::readBytes);
    const SMCParamStruct answer = transport_->call(request);
    throwOnResult(answer.result, key);
    return {ValueBytes(answer.valueSpan(info.dataSize)), SMCDataType::fromRawType(info.dataType)};
}

double SMCKernelBridge::read(std::string_view key) {
    RawValue raw = readRaw(key);
    try {
        return SMCDataCodec::decode(raw.bytes, raw.type);
    } catch (const SMCCodecError& e) {
        throw SMCError::codec("decode " + std::string(key) + ": " + e.description());
    }
}

void SMCKernelBridge::write(std::string_view key, double value) {
    const SMCKeyInfoData info = keyInfo(key);
    const SMCDataType type = SMCDataType::fromRawType(info.dataType);
    std::vector<std::uint8_t> bytes;
    try {
        bytes = SMCDataCodec::encode(value, type);
    } catch (const SMCCodecError& e) {
        throw SMCError::codec("encode " + std::string(key) + ": " + e.description());
    }
    // The encoded length must equal the key's declared size, so for example a 4-byte encoding for
    // a 2-byte key is refused before any write call is made.
    if (bytes.size() != info.dataSize) {
        throw SMCError::codec("size mismatch for " + std::string(key) + ": encoded " +
                              Format::integer(static_cast<long long>(bytes.size())) +
                              " != " + Format::integer(info.dataSize));
    }
    SMCParamStruct request;
    request.key = FourCC::code(key);
    request.keyInfo.dataSize = info.dataSize;
    request.keyInfo.dataType = info.dataType;
    request.setCommand(SMCCommand::writeBytes);
    request.setValueBytes(bytes);
    const SMCParamStruct answer = transport_->call(request);
    throwOnResult(answer.result, key);
}

long long SMCKernelBridge::keyCount() {
    const double value = read("#KEY");
    // 2^63 is the first double beyond the 64-bit range.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) {
        throw SMCError::codec("key count out of range: " + Format::shortest(value));
    }
    // The cast truncates toward zero, so 12.9 gives 12.
    return static_cast<long long>(value);
}

std::string SMCKernelBridge::key(std::uint32_t index) {
    SMCParamStruct request;
    request.setCommand(SMCCommand::getKeyFromIndex);
    request.data32 = index;
    const SMCParamStruct answer = transport_->call(request);
    throwOnResult(answer.result, "#IDX");
    return FourCC::string(answer.key);
}

bool SMCKernelBridge::hasKey(std::string_view key) {
    try {
        // Any failure, including a transport error, gives false; a success leaves the info cached
        // for later reads.
        keyInfo(key);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace brevanto
