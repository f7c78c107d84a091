/*
 * Stores settings as typed values under string keys: number, boolean, integer, string, data, or an
 * entry kept as JSON text it could not read. Every setter goes through change(), which lets the
 * concrete store assign the value and then calls that key's observers outside any lock.
 * InMemoryUserDefaults only keeps a map. JsonFileUserDefaults loads preferences.json when
 * constructed, and each assign marks the map changed and wakes a writer thread. That thread writes
 * the whole map atomically, batching changes made within an interval of the last write. A
 * process-wide store, created lazily and replaceable for tests, is flushed at exit.
 */
#include "Platform/Foundation/UserDefaults.h"

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JsonText.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/SupportFolder.h"

namespace brevanto {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 with padding: every 3 bytes make 4 characters, and 1 or 2 left-over bytes give 2
// or 3 characters plus "==" or "=". For the single byte 0x4D, n is 0x4D0000, the digits are 19 and
// 16, and the text is "TQ==".
std::string base64Encode(const UserDefaults::Bytes& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // i + 2 < size keeps every full group of three in the loop. The remainder of 0 to 2 bytes is
    // handled below.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += kBase64Alphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Strict standard base64 with padding; anything else is no data.
std::optional<UserDefaults::Bytes> base64Decode(std::string_view text) {
    // Padding is required, so the length must be a multiple of four. The empty string decodes to
    // no bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    UserDefaults::Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int digits[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            // '=' is accepted only in the third and fourth places of the last group. Anywhere else
            // it fails base64Digit and the text is refused.
            if (c == '=' && last && k >= 2) {
                digits[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt;  // a digit after padding
            digits[k] = base64Digit(c);
            if (digits[k] < 0) return std::nullopt;
        }
        const std::uint32_t n = (static_cast<std::uint32_t>(digits[0]) << 18) |
                                (static_cast<std::uint32_t>(digits[1]) << 12) |
                                (static_cast<std::uint32_t>(digits[2]) << 6) | static_cast<std::uint32_t>(digits[3]);
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Each '=' drops one byte from the group: "TQ==" has two and gives the single byte 0x4D.
        if (padding < 2) out.push_back(static_cast<std::uint8_t>((n >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    }
    return out;
}

std::string dumpJson(const json& value, int indent = -1) {
    // Strings are stored as given; bytes that are not UTF-8 are written as U+FFFD rather than failing the save.
    return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

json numberJson(double value) {
    // JSON has no NaN or infinity, so they are stored as strings. Every NaN is written as "nan",
    // whatever its sign bit.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return value;
}

std::optional<double> numberFromJson(const json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
        // A "-nan" string is also read, as a negative NaN.
        if (text == "-nan") return -std::numeric_limits<double>::quiet_NaN();
        if (text == "inf") return std::numeric_limits<double>::infinity();
        if (text == "-inf") return -std::numeric_limits<double>::infinity();
    }
    return std::nullopt;
}

json entryJson(const UserDefaults::Value& value) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                return {{"type", "number"}, {"value", numberJson(v)}};
            } else if constexpr (std::is_same_v<T, bool>) {
                return {{"type", "boolean"}, {"value", v}};
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return {{"type", "integer"}, {"value", v}};
            } else if constexpr (std::is_same_v<T, std::string>) {
                return {{"type", "string"}, {"value", v}};
            } else if constexpr (std::is_same_v<T, UserDefaults::Bytes>) {
                return {{"type", "data"}, {"value", base64Encode(v)}};
            } else {
                // An entry kept as Unknown is parsed back from its stored text without throwing,
                // so it is written as it was read.
                return json::parse(v.json, nullptr, false);
            }
        },
        value);
}

std::optional<UserDefaults::Value> valueFromJson(const json& entry) {
    if (!entry.is_object()) return std::nullopt;
    const auto type = entry.find("type");
    const auto value = entry.find("value");
    // Both keys must be present and the type must be a string. A known kind with a value of the
    // wrong JSON type falls through to nullopt, and decode then keeps the entry as Unknown.
    if (type == entry.end() || value == entry.end() || !type->is_string()) return std::nullopt;
    const auto& kind = type->get_ref<const std::string&>();
    if (kind == "number") {
        if (auto number = numberFromJson(*value)) return UserDefaults::Value{*number};
    } else if (kind == "boolean") {
        if (value->is_boolean()) return UserDefaults::Value{value->get<bool>()};
    } else if (kind == "integer") {
        // The parser holds non-negative integers as unsigned, so these are checked against int64's
        // maximum: 9223372036854775808 is not read. A fractional value such as 1.5 matches neither
        // branch.
        if (value->is_number_unsigned()) {
            const auto n = value->get<std::uint64_t>();
            if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return UserDefaults::Value{static_cast<std::int64_t>(n)};
            }
        } else if (value->is_number_integer()) {
            return UserDefaults::Value{value->get<std::int64_t>()};
        }
    } else if (kind == "string") {
        if (value->is_string()) return UserDefaults::Value{value->get<std::string>()};
    } else if (kind == "data") {
        if (value->is_string()) {
            if (auto bytes = base64Decode(value->get_ref<const std::string&>())) return UserDefaults::Value{*bytes};
        }
    }
    return std::nullopt;
}

struct StandardRegistry {
    std::mutex mutex;
    std::shared_ptr<UserDefaults> current;
};

StandardRegistry& standardRegistry() {
    // Leaked on purpose: settings may be written while statics are torn down.
    static auto* registry = new StandardRegistry;
    return *registry;
}

// The standard store is never destroyed (see above), so a normal exit flushes
// it explicitly: returning from main loses no change still waiting for its write.
void flushStandardAtExit() {
    static std::once_flag registered;
    // atexit is registered once, however often the store is reached or replaced.
    std::call_once(registered, [] {
        std::atexit([] { UserDefaults::flushStandard(); });
    });
}

}  // namespace

// MARK: - Typed access

bool UserDefaults::hasValue(std::string_view key) const { return lookup(key).has_value(); }

std::optional<UserDefaults::Kind> UserDefaults::kind(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::nullopt;
    // Indices 0 to 4 map to the five typed kinds; any later alternative answers Kind::unknown.
    switch (value->index()) {
        case 0: return Kind::number;
        case 1: return Kind::boolean;
        case 2: return Kind::integer;
        case 3: return Kind::string;
        case 4: return Kind::data;
        default: return Kind::unknown;
    }
}

double UserDefaults::number(std::string_view key) const {
    auto value = lookup(key);
    // No conversion between kinds: a key holding the integer 3 reads as 0.0 here, as a missing key
    // does.
    const double* number = value ? std::get_if<double>(&*value) : nullptr;
    return number ? *number : 0.0;
}

bool UserDefaults::boolean(std::string_view key) const {
    auto value = lookup(key);
    const bool* flag = value ? std::get_if<bool>(&*value) : nullptr;
    return flag ? *flag : false;
}

std::int64_t UserDefaults::integer(std::string_view key) const {
    auto value = lookup(key);
    const std::int64_t* number = value ? std::get_if<std::int64_t>(&*value) : nullptr;
    return number ? *number : 0;
}

std::optional<std::string> UserDefaults::optionalString(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::nullopt;
    if (auto* text = std::get_if<std::string>(&*value)) return std::move(*text);
    return std::nullopt;
}

std::optional<UserDefaults::Bytes> UserDefaults::optionalData(std::string_view key) const {
    auto value = lookup(key);
    if (!value) return std::nullopt;
    if (auto* bytes = std::get_if<Bytes>(&*value)) return std::move(*bytes);
    return std::nullopt;
}

std::string UserDefaults::string(std::string_view key) const { return optionalString(key).value_or(std::string()); }

UserDefaults::Bytes UserDefaults::data(std::string_view key) const { return optionalData(key).value_or(Bytes()); }

void UserDefaults::setNumber(std::string_view key, double value) { change(key, Value{value}); }
void UserDefaults::setBoolean(std::string_view key, bool value) { change(key, Value{value}); }
void UserDefaults::setInteger(std::string_view key, std::int64_t value) { change(key, Value{value}); }
void UserDefaults::setString(std::string_view key, std::string value) {
    change(key, Value{std::in_place_type<std::string>, std::move(value)});
}
void UserDefaults::setData(std::string_view key, Bytes value) {
    change(key, Value{std::in_place_type<Bytes>, std::move(value)});
}
void UserDefaults::setData(std::string_view key, std::string_view bytes) {
    setData(key, Bytes(bytes.begin(), bytes.end()));
}
// Removal goes through change too, so the key's observers are called even when it held no value.
void UserDefaults::remove(std::string_view key) { change(key, std::nullopt); }

// MARK: - Change observation

UserDefaults::ObserverToken UserDefaults::addObserver(std::string key, ChangeHandler handler) {
    std::lock_guard lock(observersMutex_);
    // Each call takes the next token, so this store does not hand out a removed observer's token
    // again.
    const ObserverToken token = nextObserverToken_++;
    // The handler sits behind a shared pointer, so a call already under way in change() keeps it
    // alive after removeObserver.
    observers_.emplace(token, Observer{std::move(key), std::make_shared<const ChangeHandler>(std::move(handler))});
    return token;
}

void UserDefaults::removeObserver(ObserverToken token) {
    std::lock_guard lock(observersMutex_);
    observers_.erase(token);
}

void UserDefaults::change(std::string_view key, std::optional<Value> value) {
    // The value is stored before any observer runs, so a handler that reads the key sees the new
    // value or its absence.
    assign(key, std::move(value));
    std::vector<std::shared_ptr<const ChangeHandler>> handlers;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& [token, observer] : observers_) {
            // Keys are compared exactly, so an observer sees only its own key's changes.
            if (observer.key == key) handlers.push_back(observer.handler);
        }
    }
    // Outside the lock: a handler may add or remove observers, or write again.
    for (const auto& handler : handlers) (*handler)(key);
}

// MARK: - The process-wide store

UserDefaults& UserDefaults::standard() { return *standardShared(); }

std::shared_ptr<UserDefaults> UserDefaults::standardShared() {
    flushStandardAtExit();
    auto& registry = standardRegistry();
    std::lock_guard lock(registry.mutex);
    if (!registry.current) registry.current = std::make_shared<JsonFileUserDefaults>();
    return registry.current;
}

void UserDefaults::flushStandard() {
    std::shared_ptr<UserDefaults> current;
    {
        auto& registry = standardRegistry();
        std::lock_guard lock(registry.mutex);
        // The store is copied out and flushed after the registry lock is released. A long write
        // then does not block callers of standard(), and a store swapped out meanwhile stays alive
        // for the flush.
        current = registry.current;
    }
    if (current) current->flush();
}

std::shared_ptr<UserDefaults> UserDefaults::installStandard(std::shared_ptr<UserDefaults> defaults) {
    flushStandardAtExit();
    auto& registry = standardRegistry();
    std::lock_guard lock(registry.mutex);
    // Answers the store that was current, which may be null.
    std::swap(registry.current, defaults);
    return defaults;
}

ScopedStandardUserDefaults::ScopedStandardUserDefaults()
    : ScopedStandardUserDefaults(std::make_shared<InMemoryUserDefaults>()) {}

ScopedStandardUserDefaults::ScopedStandardUserDefaults(std::shared_ptr<UserDefaults> defaults)
    : current_(std::move(defaults)) {
    // Installed here and put back in the destructor. When nothing was installed before, the next
    // standard() call creates a new file store.
    previous_ = UserDefaults::installStandard(current_);
}

ScopedStandardUserDefaults::~ScopedStandardUserDefaults() { UserDefaults::installStandard(std::move(previous_)); }

// MARK: - In memory

std::map<std::string, UserDefaults::Value, std::less<>> InMemoryUserDefaults::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::optional<UserDefaults::Value> InMemoryUserDefaults::lookup(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void InMemoryUserDefaults::assign(std::string_view key, std::optional<Value> value) {
    std::lock_guard lock(mutex_);
    if (value) {
        values_.insert_or_assign(std::string(key), std::move(*value));
    } else if (auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
}

// MARK: - JSON file

JsonFileUserDefaults::JsonFileUserDefaults() : file_(defaultPath()) {
    // Without a config home, file_ stays empty: nothing is loaded and writePending never writes.
    if (!file_) {
        Log::engine().error("No config folder is known for this user; settings are kept in memory only");
        return;
    }
    load();
}

JsonFileUserDefaults::JsonFileUserDefaults(fs::path file, std::chrono::milliseconds writeInterval)
    : file_(std::move(file)), writeInterval_(writeInterval) {
    load();
}

JsonFileUserDefaults::~JsonFileUserDefaults() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that assign stops scheduling writes and the writer thread leaves
        // its waits.
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread is joined before the last flush, so it never runs against a destroyed object.
    // flush then writes any pending change on this thread.
    if (writer_.joinable()) writer_.join();
    flush();
}

std::optional<fs::path> JsonFileUserDefaults::defaultPath() {
    auto config = SupportFolder::configHome();
    if (!config) return std::nullopt;
    return *config / std::string(SupportFolder::folderName) / "preferences.json";
}

bool JsonFileUserDefaults::persists() const {
    std::lock_guard lock(mutex_);
    return persists_;
}

std::size_t JsonFileUserDefaults::writeCount() const {
    std::lock_guard lock(mutex_);
    return writeCount_;
}

std::string JsonFileUserDefaults::encode(const std::map<std::string, Value, std::less<>>& values) {
    json document = json::object();
    for (const auto& [key, value] : values) document[key] = entryJson(value);
    // The map is ordered by key, so the same values always give the same text, indented by two
    // spaces and ending in a newline.
    return dumpJson(document, 2) + "\n";
}

std::optional<std::map<std::string, UserDefaults::Value, std::less<>>> JsonFileUserDefaults::decode(
    std::string_view text, std::string* problem) {
    // Depth-limited: an unreadable entry is copied and written back as it was,
    // which recurses once per level of nesting.
    auto parsed = JsonText::parse(text);
    if (!parsed || !parsed.value->is_object()) {
        // problem is set only when the whole document is rejected, for example "it holds no JSON
        // object" for a top-level array.
        if (problem) *problem = parsed ? std::string("it holds no JSON object") : "it is not valid JSON: " + parsed.error;
        return std::nullopt;
    }
    std::map<std::string, Value, std::less<>> values;
    // An entry in no known shape is kept as its JSON text, so a file holding types this code
    // cannot read loses nothing when it is written back.
    for (const auto& [key, entry] : parsed.value->items()) {
        if (auto value = valueFromJson(entry)) {
            values.emplace(key, std::move(*value));
        } else {
            values.emplace(key, Value{Unknown{dumpJson(entry)}});
        }
    }
    return values;
}

void JsonFileUserDefaults::load() {
    std::lock_guard lock(mutex_);
    // The folder first: one that is refused is neither read nor written.
    const fs::path folder = file_->has_parent_path() ? file_->parent_path() : fs::path(".");
    std::error_code error;
    // A missing folder is not checked: the file is then missing too, and the folder is created on
    // the first write. An lstat error gives a type other than not_found, so such a folder is still
    // checked.
    if (fs::symlink_status(folder, error).type() != fs::file_type::not_found) {
        const PathResult checked = SupportFolder::checkPrivateFolder(folder);
        if (!checked) {
            Log::engine().error("Settings are kept in memory for this run: %{public}s", checked.error);
            persists_ = false;
            return;
        }
        if (checked.tightened) reportTightenedFolder(folder);
        // What a write killed half-way left beside the file.
        if (const std::size_t removed = SupportFolder::removeLeftoverTemporaryFiles(*file_)) {
            Log::engine().notice("Removed temporary settings files left by an interrupted save: %d", removed);
        }
    }

    const auto read = SupportFolder::readFile(*file_);
    if (read.missing) {
        // A first run: there is no file and nothing to load, and the first write creates it.
        persists_ = true;
        return;
    }
    std::string problem;
    if (!read) {
        problem = read.error;
    } else if (auto decoded = decode(*read.bytes, &problem)) {
        values_ = std::move(*decoded);
        persists_ = true;
        return;
    }

    // Keep what the user had: move the file aside before anything new is written.
    const auto aside = SupportFolder::moveAside(*file_);
    if (aside) {
        Log::engine().error("Settings file %{public}s could not be read (%{public}s); it was moved to %{public}s",
                            file_->string(), problem, aside.path->string());
        persists_ = true;
    } else {
        Log::engine().error(
            "Settings file %{public}s could not be read (%{public}s) nor moved aside (%{public}s); settings are "
            "kept in memory only",
            file_->string(), problem, aside.error);
        persists_ = false;
    }
}

void JsonFileUserDefaults::reportTightenedFolder(const fs::path& folder) {
    // Told once per store, whether the folder is found open at load or at a later write. Both
    // callers hold mutex_.
    if (reportedTightenedFolder_) return;
    reportedTightenedFolder_ = true;
    Log::engine().notice("Settings folder %{public}s could be written by others; it was made private (0700)",
                         folder.string());
}

void JsonFileUserDefaults::assign(std::string_view key, std::optional<Value> value) {
    std::lock_guard lock(mutex_);
    if (value) {
        values_.insert_or_assign(std::string(key), std::move(*value));
    } else if (auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
    // While the store is not persisting or is stopping, values change in memory only and no thread
    // is started.
    if (!persists_ || stopping_) return;
    changed_ = true;
    // The writer thread starts on the first change that must be saved, not at construction.
    if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
    wake_.notify_one();
}

void JsonFileUserDefaults::flush() {
    std::unique_lock lock(mutex_);
    writePending(lock);
}

void JsonFileUserDefaults::writerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Sleeps until a change or destruction. A change that arrived before the wait is already
        // flagged in changed_, so it is not missed.
        wake_.wait(lock, [this] { return stopping_ || changed_; });
        if (stopping_) return;
        // The first change after a quiet spell is written at once; later ones
        // wait out the interval and go together in one write.
        if (lastWrite_) {
            // Waits out the rest of the interval since the last write. With 1 s, a write at 0 s
            // and changes at 0.2 s and 0.6 s are written together at 1 s. A change after a longer
            // pause finds the deadline passed and is written at once.
            wake_.wait_until(lock, *lastWrite_ + writeInterval_, [this] { return stopping_; });
            if (stopping_) return;
        }
        writePending(lock);
    }
}

void JsonFileUserDefaults::writePending(std::unique_lock<std::mutex>& lock) {
    // Writes go one at a time, each with the values as they were when it began,
    // so the last to finish is the newest.
    idle_.wait(lock, [this] { return !writing_; });
    // Nothing to do without a file, once saving is off, or when neither a new change nor a failed
    // write is pending.
    if (!persists_ || !file_ || !(changed_ || behind_)) return;
    changed_ = false;
    behind_ = false;
    writing_ = true;
    // The text is made under the lock from the values at this moment. Later changes set changed_
    // again and go into the next write.
    const std::string text = encode(values_);
    const fs::path file = *file_;
    // The lock is released for the disk work, so setters and readers do not wait on it. writing_
    // makes a second writePending wait on idle_.
    lock.unlock();

    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // The folder is created or re-checked before every write. A folder that has become a link or
    // someone else's stops saving for the rest of this run.
    const PathResult checked = SupportFolder::ensurePrivateFolder(folder);
    const FileResult written = checked ? SupportFolder::writeFileAtomically(file, text) : FileResult{};

    lock.lock();
    writing_ = false;
    // Set after failures too, so the next attempt also waits out the interval.
    lastWrite_ = std::chrono::steady_clock::now();
    if (checked.tightened) reportTightenedFolder(folder);
    if (!checked) {
        // The folder is no place for our settings (any longer): never write through it.
        persists_ = false;
        Log::engine().error("Settings are kept in memory for this run: %{public}s", checked.error);
    } else if (!written) {
        // Tried again with the next change or flush, not in a loop of its own.
        behind_ = true;
        // The same failure text is logged once, until it changes or a write succeeds, so a disk
        // that stays full does not flood the log.
        if (written.error != lastFailure_) {
            Log::engine().error("Settings could not be saved: %{public}s", written.error);
            lastFailure_ = written.error;
        }
    } else {
        ++writeCount_;
        lastFailure_.clear();
    }
    // Wakes any flush or writer waiting for this write to end.
    idle_.notify_all();
}

}  // namespace brevanto
