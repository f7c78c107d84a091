#pragma once
// The system log: subsystem "com.brevanto.app", one category per concern,
// default and error levels only. Messages go to standard error and syslog;
// tests install a capturing sink.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace brevanto {

enum class LogLevel { defaultLevel, error };

struct LogRecord {
    std::string subsystem;
    std::string category;
    LogLevel level;
    std::string message;
    bool operator==(const LogRecord&) const = default;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

class Log {
public:
    static constexpr std::string_view subsystem = "com.brevanto.app";

    // Categories named by the system.
    static Log lifecycle();
    static Log engine();
    static Log alerts();
    static Log driver();
    static Log smc();
    static Log category(std::string name);

    explicit Log(std::string category);

    // `format` may carry printf-like markers with privacy annotations such as
    // "%{public}s", "%{public}d", "%{public}@" or "%{private}s"; each marker is
    // replaced by the next argument's text, in order. Plain "%s", "%d", "%f"
    // (with precision, formatted locale-free) and "%%" work too.
    template <typename... Args>
    void notice(std::string_view format, const Args&... args) const {
        record(LogLevel::defaultLevel, format, {toText(args)...});
    }
    template <typename... Args>
    void error(std::string_view format, const Args&... args) const {
        record(LogLevel::error, format, {toText(args)...});
    }

    const std::string& categoryName() const { return category_; }

    // The message that notice() or error() would write for `format` and `args`.
    template <typename... Args>
    static std::string message(std::string_view format, const Args&... args) {
        return expanded(format, {toText(args)...});
    }
    // Writes a message made already (by message()): its text is taken as it
    // is, never as a format.
    void write(LogLevel level, std::string message) const;

    // Replaces every sink (nullptr restores the standard error + syslog sink).
    static void setSink(std::shared_ptr<LogSink> sink);
    // The sink in use now.
    static std::shared_ptr<LogSink> sink();
    // Expands `format` with the given argument texts (exposed for tests).
    static std::string expand(std::string_view format, const std::vector<std::string>& args);

    // An argument's text plus, for numbers, the value for "%.Nf" markers.
    struct Arg {
        std::string text;
        bool isNumber = false;
        double number = 0;
    };

private:
    void record(LogLevel level, std::string_view format, std::vector<Arg> args) const;
    static std::string expanded(std::string_view format, const std::vector<Arg>& args);
    static Arg toText(std::string_view s) { return {std::string(s), false, 0}; }
    static Arg toText(const std::string& s) { return {s, false, 0}; }
    static Arg toText(const char* s) { return {s ? s : "(null)", false, 0}; }
    static Arg toText(bool b) { return {b ? "true" : "false", false, 0}; }
    static Arg toText(double d);
    static Arg toText(float f) { return toText(static_cast<double>(f)); }
    template <typename I>
        requires std::is_integral_v<I>
    static Arg toText(I i) {
        return {std::to_string(i), true, static_cast<double>(i)};
    }
    template <typename T>
        requires requires(const T& t) { t.logDescription(); }
    static Arg toText(const T& t) {
        return {t.logDescription(), false, 0};
    }

    std::string category_;
};

// Collects records in memory while alive and restores the previous sink after.
class CapturingLogSink : public LogSink {
public:
    void write(const LogRecord& record) override;
    std::vector<LogRecord> records() const;
    std::vector<std::string> messages() const;
    // True when any captured message contains `message` (a whole message matches too).
    bool contains(std::string_view message) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

// RAII: installs a fresh capturing sink for one test and puts the previous sink back.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CapturingLogSink& sink() { return *sink_; }

private:
    std::shared_ptr<CapturingLogSink> sink_;
    std::shared_ptr<LogSink> previous_;
};

}  // namespace brevanto
