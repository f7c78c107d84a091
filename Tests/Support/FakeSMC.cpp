/*
 * A fake of the IOKit calls that reach the SMC. It holds a table of keys, each with a type code, a
 * declared size and bytes, which tests fill and change, and connectCallStructMethod answers each
 * SMCParamStruct request from that table. The service lookup, open, close and release calls keep
 * counts and a list of open connections that tests can read back. Every setter and query takes
 * mutex_, so the table can change while another thread calls in. Faults set per key or per index
 * make a request fail either in the call's return or in the answer's result byte.
 */
#include "Support/FakeSMC.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brevanto::test {

using iokit::kern_return_t;

namespace {
// An answer code the fake uses for requests it cannot make sense of.
constexpr std::uint8_t kBadRequest = 0x89;

// Writes the low `count` bytes of value, most significant first, and drops any higher ones:
// bigEndian(0x1234, 2) gives {0x12, 0x34}.
FakeSMC::Bytes bigEndian(std::uint32_t value, int count) {
    FakeSMC::Bytes out;
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
}
}  // namespace

// Signed, with 8 fraction bits: 41.5 * 256 = 10624 = 0x2980, giving {0x29, 0x80}. -1.0 becomes
// -256, which is stored as 0xFF00.
FakeSMC::Bytes FakeSMC::sp78(double value) {
    const auto raw = static_cast<std::int16_t>(std::lround(value * 256.0));
    return bigEndian(static_cast<std::uint16_t>(raw), 2);
}

// Unsigned, with 2 fraction bits: 1200.25 * 4 = 4801 = 0x12C1, giving {0x12, 0xC1}.
FakeSMC::Bytes FakeSMC::fpe2(double value) {
    return bigEndian(static_cast<std::uint16_t>(std::lround(value * 4.0)), 2);
}

// Unlike the other encoders, the float's bits go low byte first. 1.0f has the bits 0x3F800000 and
// gives {0x00, 0x00, 0x80, 0x3F}.
FakeSMC::Bytes FakeSMC::flt(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

FakeSMC::Bytes FakeSMC::ui8(std::uint32_t value) { return bigEndian(value, 1); }
FakeSMC::Bytes FakeSMC::ui16(std::uint32_t value) { return bigEndian(value, 2); }
FakeSMC::Bytes FakeSMC::ui32(std::uint32_t value) { return bigEndian(value, 4); }
FakeSMC::Bytes FakeSMC::flag(bool value) { return {static_cast<std::uint8_t>(value ? 1 : 0)}; }

// The first character goes in the highest byte. A shorter name is padded with zero bytes at the
// low end, and characters after the fourth are ignored: code("Z") is 0x5A000000.
std::uint32_t FakeSMC::code(std::string_view fourChars) {
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        c = (c << 8) | (i < fourChars.size() ? static_cast<std::uint8_t>(fourChars[i]) : 0);
    }
    return c;
}

FakeSMC::FakeSMC() = default;

// `size` is what readKeyInfo reports and what reads and writes must match, whatever the length of
// bytes. Adding a name twice appends a second entry, and lookups find the first.
void FakeSMC::addKey(std::string_view name, std::string_view type, Bytes bytes, std::optional<std::uint32_t> size) {
    std::lock_guard lock(mutex_);
    const auto n = size.value_or(static_cast<std::uint32_t>(bytes.size()));
    table_.push_back(Entry{code(name), code(type), n, std::move(bytes)});
}

// Here the declared size is always the length of bytes.
void FakeSMC::addKeyCode(std::uint32_t keyCode, std::string_view type, Bytes bytes) {
    std::lock_guard lock(mutex_);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    table_.push_back(Entry{keyCode, code(type), n, std::move(bytes)});
}

// Does nothing when no key has the name. The key's declared size and type stay as they were.
void FakeSMC::setBytes(std::string_view name, Bytes bytes) {
    std::lock_guard lock(mutex_);
    if (Entry* e = findLocked(code(name))) e->bytes = std::move(bytes);
}

std::size_t FakeSMC::keyTableSize() const {
    std::lock_guard lock(mutex_);
    return table_.size();
}

// Only takes effect while the table holds no "#KEY" entry of its own, because keyCountEntryLocked
// looks in the table first.
void FakeSMC::setKeyCount(std::string_view type, Bytes bytes) {
    std::lock_guard lock(mutex_);
    keyCountMode_ = KeyCount::custom;
    customKeyCount_ = Entry{code("#KEY"), code(type), static_cast<std::uint32_t>(bytes.size()), std::move(bytes)};
}

void FakeSMC::removeKeyCount() {
    std::lock_guard lock(mutex_);
    keyCountMode_ = KeyCount::absent;
}

// When on, index requests past the table's end answer made-up keys instead of key-not-found.
void FakeSMC::setSyntheticKeysBeyondTable(bool on) {
    std::lock_guard lock(mutex_);
    synthetic_ = on;
}

void FakeSMC::setFault(std::string_view name, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[code(name)] = fault;
}

void FakeSMC::clearFault(std::string_view name) {
    std::lock_guard lock(mutex_);
    faults_.erase(code(name));
}

void FakeSMC::setIndexFault(std::uint32_t index, IndexFault fault) {
    std::lock_guard lock(mutex_);
    indexFaults_[index] = fault;
}

void FakeSMC::setServicePresent(bool present) {
    std::lock_guard lock(mutex_);
    servicePresent_ = present;
}

void FakeSMC::setOpenReturn(kern_return_t kr) {
    std::lock_guard lock(mutex_);
    openReturn_ = kr;
}

void FakeSMC::setRecordRequests(bool on) {
    std::lock_guard lock(mutex_);
    record_ = on;
}

std::vector<SMCParamStruct> FakeSMC::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t FakeSMC::requestCount() const {
    std::lock_guard lock(mutex_);
    return requestTotal_;
}

std::size_t FakeSMC::requestCount(SMCCommand command) const {
    std::lock_guard lock(mutex_);
    auto it = requestsByCommand_.find(static_cast<std::uint8_t>(command));
    return it == requestsByCommand_.end() ? 0 : it->second;
}

void FakeSMC::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    requestTotal_ = 0;
    requestsByCommand_.clear();
}

int FakeSMC::releasedServices() const {
    std::lock_guard lock(mutex_);
    return released_;
}

int FakeSMC::openConnections() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(open_.size());
}

int FakeSMC::closedConnections() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

FakeSMC::Bytes FakeSMC::writtenBytes(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto it = written_.find(code(name));
    return it == written_.end() ? Bytes{} : it->second;
}

void FakeSMC::setOnCall(std::function<void(const SMCParamStruct&)> hook) {
    std::lock_guard lock(mutex_);
    onCall_ = std::move(hook);
}

// Matches only the class name "AppleSMC", and only while the service is present; otherwise it
// returns 0.
iokit::io_service_t FakeSMC::getMatchingService(std::string_view className) {
    std::lock_guard lock(mutex_);
    return servicePresent_ && className == "AppleSMC" ? kService : 0;
}

// A failure set with setOpenReturn writes 0 and opens nothing. A success hands out the next id and
// keeps it in open_ until serviceClose.
kern_return_t FakeSMC::serviceOpen(iokit::io_service_t service, std::uint32_t type, iokit::io_connect_t* connection) {
    std::lock_guard lock(mutex_);
    if (connection == nullptr || service != kService || type != 0) return iokit::kIOReturnBadArgument;
    if (openReturn_ != iokit::kIOReturnSuccess) {
        *connection = 0;
        return openReturn_;
    }
    *connection = nextConnection_++;
    open_.push_back(*connection);
    ++opened_;
    return iokit::kIOReturnSuccess;
}

// Only counts releases; it does not touch open connections.
kern_return_t FakeSMC::objectRelease(iokit::io_service_t service) {
    std::lock_guard lock(mutex_);
    if (service != kService) return iokit::kIOReturnBadArgument;
    ++released_;
    return iokit::kIOReturnSuccess;
}

// Closing an id twice, or one that was never opened, gives kIOReturnNotOpen and is not counted.
kern_return_t FakeSMC::serviceClose(iokit::io_connect_t connection) {
    std::lock_guard lock(mutex_);
    auto it = std::find(open_.begin(), open_.end(), connection);
    if (it == open_.end()) return iokit::kIOReturnNotOpen;
    open_.erase(it);
    ++closed_;
    return iokit::kIOReturnSuccess;
}

kern_return_t FakeSMC::connectCallStructMethod(iokit::io_connect_t connection, std::uint32_t selector,
                                               const void* input, std::size_t inputSize, void* output,
                                               std::size_t* outputSize) {
    if (input == nullptr || output == nullptr || outputSize == nullptr || inputSize != sizeof(SMCParamStruct) ||
        *outputSize < sizeof(SMCParamStruct) || selector != iokit::kSMCUserClientSelector) {
        return iokit::kIOReturnBadArgument;
    }
    // A copy of the request, so the hook and the answer never read the caller's buffer again.
    SMCParamStruct request;
    std::memcpy(static_cast<void*>(&request), input, sizeof request);

    // The hook is copied under the lock and called without it, so a hook can call the fake's
    // setters, which lock mutex_ themselves.
    std::function<void(const SMCParamStruct&)> hook;
    {
        std::lock_guard lock(mutex_);
        if (std::find(open_.begin(), open_.end(), connection) == open_.end()) return iokit::kIOReturnNotOpen;
        hook = onCall_;
    }
    if (hook) hook(request);

    std::lock_guard lock(mutex_);
    // Counted and recorded before the answer is made, so requests that fail by a fault are counted
    // too.
    ++requestTotal_;
    ++requestsByCommand_[request.data8];
    if (record_) requests_.push_back(request);
    kern_return_t kr = iokit::kIOReturnSuccess;
    const SMCParamStruct answer = answerLocked(request, kr);
    // A failing call return leaves output and *outputSize untouched.
    if (kr != iokit::kIOReturnSuccess) return kr;
    std::memcpy(output, &answer, sizeof answer);
    *outputSize = sizeof answer;
    return iokit::kIOReturnSuccess;
}

const FakeSMC::Entry* FakeSMC::findLocked(std::uint32_t keyCode) const {
    for (const Entry& e : table_) {
        if (e.code == keyCode) return &e;
    }
    return nullptr;
}

FakeSMC::Entry* FakeSMC::findLocked(std::uint32_t keyCode) {
    for (Entry& e : table_) {
        if (e.code == keyCode) return &e;
    }
    return nullptr;
}

// A "#KEY" entry in the table takes precedence over the mode. fromTable counts the table at the
// time of the request: with three keys it gives ui32 3, that is {0, 0, 0, 3}.
std::optional<FakeSMC::Entry> FakeSMC::keyCountEntryLocked() const {
    if (const Entry* e = findLocked(code("#KEY"))) return *e;
    switch (keyCountMode_) {
    case KeyCount::fromTable:
        return Entry{code("#KEY"), code("ui32"), 4, ui32(static_cast<std::uint32_t>(table_.size()))};
    case KeyCount::custom:
        return customKeyCount_;
    case KeyCount::absent:
        break;
    }
    return std::nullopt;
}

SMCParamStruct FakeSMC::answerLocked(const SMCParamStruct& request, kern_return_t& kr) {
    SMCParamStruct answer;
    answer.key = request.key;

    // An index request takes its index from data32 and ignores the per-key faults. The index's
    // callReturn fault takes precedence over its result fault.
    if (request.command() == SMCCommand::getKeyFromIndex) {
        answer.key = 0;
        if (auto it = indexFaults_.find(request.data32); it != indexFaults_.end()) {
            if (it->second.callReturn) {
                kr = *it->second.callReturn;
                return answer;
            }
            if (it->second.result) {
                answer.result = *it->second.result;
                return answer;
            }
        }
        // Indexes count from 0, in the order the keys were added.
        if (request.data32 < table_.size()) {
            answer.key = table_[request.data32].code;
        } else if (synthetic_) {
            // The made-up key is 'Z' followed by the low three bytes of the index: index 5 gives
            // 0x5A000005.
            answer.key = code("Z") | (request.data32 & 0x00FFFFFFu);
        } else {
            answer.result = kSMCResultKeyNotFound;
        }
        return answer;
    }

    // A default Fault sets nothing, so a key without a fault is answered normally.
    Fault fault;
    if (auto it = faults_.find(request.key); it != faults_.end()) fault = it->second;
    if (fault.callReturn) {
        kr = *fault.callReturn;
        return answer;
    }

    std::optional<Entry> entry;
    if (request.key == code("#KEY")) {
        entry = keyCountEntryLocked();
    } else if (const Entry* e = findLocked(request.key)) {
        // A copy: a write updates the table through findLocked instead.
        entry = *e;
    }

    switch (request.command()) {
    case SMCCommand::readKeyInfo:
        if (fault.keyInfoResult) {
            answer.result = *fault.keyInfoResult;
        } else if (!entry) {
            answer.result = kSMCResultKeyNotFound;
        } else {
            answer.keyInfo.dataSize = entry->size;
            answer.keyInfo.dataType = entry->type;
            answer.keyInfo.dataAttributes = 0xD0;
        }
        return answer;
    case SMCCommand::readBytes:
        if (fault.readResult) {
            answer.result = *fault.readResult;
        } else if (!entry) {
            answer.result = kSMCResultKeyNotFound;
        } else if (request.keyInfo.dataSize != entry->size) {
            answer.result = kBadRequest;
        } else {
            answer.setValueBytes(entry->bytes);
        }
        return answer;
    // Writes follow only the callReturn fault. A write to "#KEY" that has no table entry is stored
    // in written_, but the count itself stays the same.
    case SMCCommand::writeBytes:
        if (!entry) {
            answer.result = kSMCResultKeyNotFound;
        } else if (request.keyInfo.dataSize != entry->size || request.keyInfo.dataType != entry->type) {
            answer.result = kBadRequest;
        } else {
            Bytes bytes = request.valueBytes(entry->size);
            written_[request.key] = bytes;
            if (Entry* e = findLocked(request.key)) e->bytes = std::move(bytes);
        }
        return answer;
    case SMCCommand::getKeyFromIndex:
        break;
    }
    // Any command byte outside the handled commands gets kBadRequest.
    answer.result = kBadRequest;
    return answer;
}

}  // namespace brevanto::test
