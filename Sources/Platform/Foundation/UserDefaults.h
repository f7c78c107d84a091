#pragma once
// The user's settings: a typed key-value store. Keys are full strings such as
// "com.brevanto.spoolRate". A value has one kind (number, Boolean, integer,
// string or data); a typed reader answers its zero (0, false, "", no bytes)
// for a missing value and for a value of another kind.
//
// JsonFileUserDefaults keeps the values in a JSON file in the user's config
// folder: a change lands in memory at once and reaches the file atomically,
// coalesced to about one write a second; InMemoryUserDefaults is for tests.
// Both are safe to use from several threads.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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

    // Makes every change so far durable before it returns (an orderly quit
    // calls it). Nothing to do for a store that keeps no file.
    virtual void flush() {}

    // Change observation, for the values that more than one view shows (an
    // open window follows a setting written elsewhere at once). `handler` runs
    // after every write or removal of `key` through this store, on the writing
    // thread, outside the store's locks; also when the value written equals the
    // stored one. Never 0.
    using ObserverToken = std::uint64_t;
    using ChangeHandler = std::function<void(std::string_view key)>;
    ObserverToken addObserver(std::string key, ChangeHandler handler);
    // Writes that begin after it returns no longer call the handler (one
    // already under way on another thread may still finish its call).
    void removeObserver(ObserverToken token);

    // The process-wide store. The first use makes a JsonFileUserDefaults at its
    // default place unless one was installed before. Whatever store is standard
    // when the process exits normally is flushed then.
    static UserDefaults& standard();
    static std::shared_ptr<UserDefaults> standardShared();
    // Flushes the process-wide store, when there is one. A normal exit does it
    // after main() returns; a program that ends without exit handlers calls it first.
    static void flushStandard();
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

private:
    // Stores through assign(), then tells the key's observers.
    void change(std::string_view key, std::optional<Value> value);

    struct Observer {
        std::string key;
        std::shared_ptr<const ChangeHandler> handler;
    };
    mutable std::mutex observersMutex_;
    std::map<ObserverToken, Observer> observers_;
    ObserverToken nextObserverToken_ = 1;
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
// The file is read once, at construction. A change lands in memory at once; a
// writer thread writes the whole file after it, at most once per write
// interval however many changes come (a slider sends every value it passes),
// and flush() and destruction write what is still pending.
//
// A file that cannot be read or parsed (nested too deeply included) is moved
// aside (".corrupt-" + timestamp) and reported on the log before anything new
// is written; when it cannot be moved aside, the store keeps its values in
// memory and never overwrites it. The file's folder gets the support folder's
// checks: created 0700; a symbolic link, a plain file or another user's folder
// is refused (one log line, and the settings stay in memory for the run); one
// others may write to is tightened to 0700 (one log line per store).
class JsonFileUserDefaults : public InMemoryUserDefaults {
public:
    static constexpr std::chrono::milliseconds defaultWriteInterval{1000};

    // The file at its default place: the config folder + "/Brevanto/preferences.json".
    JsonFileUserDefaults();
    // `writeInterval` is the least time between two writes of the file.
    explicit JsonFileUserDefaults(std::filesystem::path file,
                                  std::chrono::milliseconds writeInterval = defaultWriteInterval);
    // Stops the writer and writes what is pending.
    ~JsonFileUserDefaults() override;
    JsonFileUserDefaults(const JsonFileUserDefaults&) = delete;
    JsonFileUserDefaults& operator=(const JsonFileUserDefaults&) = delete;

    // Writes pending changes now, on the calling thread, after any write in progress.
    void flush() override;

    // $XDG_CONFIG_HOME (else $HOME/.config) + "/Brevanto/preferences.json".
    static std::optional<std::filesystem::path> defaultPath();

    const std::optional<std::filesystem::path>& path() const { return file_; }
    // False when changes stay in memory (no place known, a refused folder, or a
    // file that could not be moved aside).
    bool persists() const;
    // How many times the file was written.
    std::size_t writeCount() const;

    // The file's text for a set of values, and back: none when the text is no
    // JSON object; an entry that cannot be read becomes Unknown.
    static std::string encode(const std::map<std::string, Value, std::less<>>& values);
    // `problem`, when given, receives why the text is not a settings file.
    static std::optional<std::map<std::string, Value, std::less<>>> decode(std::string_view text,
                                                                          std::string* problem = nullptr);

protected:
    void assign(std::string_view key, std::optional<Value> value) override;

private:
    void load();
    void writerLoop();
    // Writes the values when the file is behind them. `lock` holds mutex_; it
    // is released while the file is written, one write at a time.
    void writePending(std::unique_lock<std::mutex>& lock);
    // One log line, the first time a check had to make the folder private. Holds mutex_.
    void reportTightenedFolder(const std::filesystem::path& folder);

    std::optional<std::filesystem::path> file_;
    std::chrono::milliseconds writeInterval_ = defaultWriteInterval;
    bool persists_ = false;
    // Guarded by mutex_: a change the writer has not picked up yet; a write
    // that failed (tried again with the next change or flush); a write in progress.
    bool changed_ = false;
    bool behind_ = false;
    bool writing_ = false;
    bool stopping_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastWrite_;
    std::size_t writeCount_ = 0;
    std::string lastFailure_;
    bool reportedTightenedFolder_ = false;
    std::condition_variable wake_;  // the writer: a change, or stop
    std::condition_variable idle_;  // a write ended
    std::thread writer_;            // started by the first change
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
