#pragma once
// The user's settings: a typed key-value store. Keys are full strings such as
// "com.brevanto.spoolRate". A value has one kind (number, Boolean, integer,
// string or data); a typed reader answers its zero (0, false, "", no bytes)
// for a missing value and for a value of another kind.
//
// JsonFileUserDefaults keeps the values in a JSON file in the user's config
// folder, written atomically on every change; InMemoryUserDefaults is for tests.
// Both are safe to use from several threads.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brevanto {

class UserDefaults {
public:
    using Bytes = std::vector<std::uint8_t>;
    enum class Kind { number, boolean, integer, string, data, unknown };

    virtual ~UserDefaults() = default;

    // Whether the key holds any value at all, of any kind.
    bool hasValue(std::string_view key) const;
    // The kind of the stored value; `unknown` for an entry this version cannot read.
    std::optional<Kind> kind(std::string_view key) const;

    double number(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    std::string string(std::string_view key) const;
    Bytes data(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    std::optional<Bytes> optionalData(std::string_view key) const;

    void setNumber(std::string_view key, double value);
    void setBoolean(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    void setString(std::string_view key, std::string value);
    void setData(std::string_view key, Bytes value);
    // Data from text, such as encoded JSON.
    void setData(std::string_view key, std::string_view bytes);
    void remove(std::string_view key);

    // The process-wide store. The first use makes a JsonFileUserDefaults at its
    // default place unless one was installed before.
    static UserDefaults& standard();
    static std::shared_ptr<UserDefaults> standardShared();
    // Installs the process-wide store (start-up and tests); answers the one it replaces.
    static std::shared_ptr<UserDefaults> installStandard(std::shared_ptr<UserDefaults> defaults);

    // A stored entry that this version cannot read is kept as it was, so it is never lost.
    struct Unknown {
        std::string json;  // the entry's JSON text
        bool operator==(const Unknown&) const = default;
    };
    using Value = std::variant<double, bool, std::int64_t, std::string, Bytes, Unknown>;

protected:
    virtual std::optional<Value> lookup(std::string_view key) const = 0;
    // Stores `value`, or removes the key when it is none.
    virtual void assign(std::string_view key, std::optional<Value> value) = 0;
};

// Values in memory only, guarded by a mutex.
class InMemoryUserDefaults : public UserDefaults {
public:
    InMemoryUserDefaults() = default;
    // Everything stored, by key (for tests).
    std::map<std::string, Value, std::less<>> snapshot() const;

protected:
    std::optional<Value> lookup(std::string_view key) const override;
    void assign(std::string_view key, std::optional<Value> value) override;

    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
};

// Values in a JSON file, each with its kind so every value reads back exactly
// as written (numbers that are not finite as "nan", "inf", "-inf"; data as base64):
//   { "com.brevanto.spoolRate": { "type": "number", "value": 900.0 }, ... }
// The file is read once, at construction, and written whole after every change.
// A file that cannot be read or parsed is moved aside (".corrupt-" + timestamp)
// and reported on the log before anything new is written; when it cannot be
// moved aside, the store keeps its values in memory and never overwrites it.
class JsonFileUserDefaults : public InMemoryUserDefaults {
public:
    // The file at its default place: the config folder + "/Brevanto/preferences.json".
    JsonFileUserDefaults();
    explicit JsonFileUserDefaults(std::filesystem::path file);

    // $XDG_CONFIG_HOME (else $HOME/.config) + "/Brevanto/preferences.json".
    static std::optional<std::filesystem::path> defaultPath();

    const std::optional<std::filesystem::path>& path() const { return file_; }
    // False when changes stay in memory (no place known, or a file that could not be moved aside).
    bool persists() const;

    // The file's text for a set of values, and back: none when the text is no
    // JSON object; an entry that cannot be read becomes Unknown.
    static std::string encode(const std::map<std::string, Value, std::less<>>& values);
    static std::optional<std::map<std::string, Value, std::less<>>> decode(std::string_view text);

protected:
    void assign(std::string_view key, std::optional<Value> value) override;

private:
    void load();
    void save();  // with mutex_ held

    std::optional<std::filesystem::path> file_;
    bool persists_ = false;
};

// RAII for tests: installs a fresh in-memory standard store and puts the previous one back.
class ScopedStandardUserDefaults {
public:
    ScopedStandardUserDefaults();
    explicit ScopedStandardUserDefaults(std::shared_ptr<UserDefaults> defaults);
    ~ScopedStandardUserDefaults();
    ScopedStandardUserDefaults(const ScopedStandardUserDefaults&) = delete;
    ScopedStandardUserDefaults& operator=(const ScopedStandardUserDefaults&) = delete;
    UserDefaults& defaults() { return *current_; }

private:
    std::shared_ptr<UserDefaults> current_;
    std::shared_ptr<UserDefaults> previous_;
};

}  // namespace brevanto
