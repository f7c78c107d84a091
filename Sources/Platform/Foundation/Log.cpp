/*
 * Sends log messages to a sink that can be replaced, and expands printf-like markers without the C
 * library or the locale. `Log` objects carry only a category. `notice` and `error` turn each
 * argument into an `Arg` (its text plus, for numbers, the value). `expandArgs` then builds the
 * message marker by marker, and `write` hands a record to the sink registered now. The registry is
 * one leaked instance guarded by a mutex. It holds the stderr-plus-syslog sink, so that
 * `setSink(nullptr)` can restore it. `ScopedLogCapture` swaps a capturing sink in and out through
 * `setSink`.
 */
#include "Platform/Foundation/Log.h"

#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// The ident handed to openlog must outlive every syslog call.
constexpr char kSyslogIdent[] = "com.brevanto.app";

// Standard error plus syslog, the sink used unless a test installs its own.
class SystemLogSink : public LogSink {
public:
    // `LOG_NDELAY` opens the syslog connection now rather than at the first message, and `LOG_PID`
    // adds the process id to each entry.
    SystemLogSink() { ::openlog(kSyslogIdent, LOG_PID | LOG_NDELAY, LOG_USER); }

    // Each line looks like "<subsystem>[engine] error: stalled" followed by a newline. The "error:
    // " part appears only at the error level.
    void write(const LogRecord& record) override {
        const bool isError = record.level == LogLevel::error;
        std::string line;
        line.reserve(record.subsystem.size() + record.category.size() + record.message.size() + 16);
        line += record.subsystem;
        line += '[';
        line += record.category;
        line += "] ";
        if (isError) line += "error: ";
        line += record.message;
        line += '\n';
        {
            // The lock keeps lines from concurrent writers from interleaving on standard error.
            // The flush puts each line out before `write` returns.
            std::lock_guard lock(mutex_);
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
        // The message is data, never a format string.
        ::syslog(isError ? LOG_ERR : LOG_NOTICE, "[%s] %s", record.category.c_str(), record.message.c_str());
    }

private:
    std::mutex mutex_;
};

// `current` is the sink writers use. `system` stays so it can be put back however many times the
// current sink is replaced.
struct SinkRegistry {
    std::mutex mutex;
    std::shared_ptr<LogSink> current;
    std::shared_ptr<LogSink> system;
};

SinkRegistry& registry() {
    // Leaked on purpose: loggers may run during static destruction.
    static SinkRegistry* instance = [] {
        auto* r = new SinkRegistry;
        r->system = std::make_shared<SystemLogSink>();
        r->current = r->system;
        return r;
    }();
    return *instance;
}

// The copy of the shared pointer keeps the sink alive for the caller even if `setSink` replaces it
// meanwhile.
std::shared_ptr<LogSink> currentSink() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.current;
}

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLengthModifier(char c) {
    return c == 'h' || c == 'l' || c == 'q' || c == 'L' || c == 'j' || c == 'z' || c == 't';
}

// A whole decimal integer, as integral arguments are written.
bool isIntegerText(const std::string& text) {
    // For example, "-12" and "0" are integer text, while "", "-" and "3.5" are not.
    std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) return false;
    }
    return true;
}

// Non-finite values go through `Format::fixed`, which gives "nan", "-nan", "inf" or "-inf". A
// conversion that does not fit the buffer falls back to the shortest text.
std::string numberWith(std::chars_format format, double value, int precision) {
    if (!std::isfinite(value)) return Format::fixed(value, 0);
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc()) return Format::shortest(value);
    return std::string(buffer, result.ptr);
}

std::string hexText(const Log::Arg& arg, bool upper) {
    unsigned long long bits = 0;
    // Integer text is read exactly rather than through a double. A negative value is reinterpreted
    // as unsigned, so "-1" writes as ffffffffffffffff.
    if (isIntegerText(arg.text)) {
        if (arg.text[0] == '-') {
            long long v = 0;
            std::from_chars(arg.text.data(), arg.text.data() + arg.text.size(), v);
            bits = static_cast<unsigned long long>(v);
        } else {
            std::from_chars(arg.text.data(), arg.text.data() + arg.text.size(), bits);
        }
    } else if (arg.isNumber) {
        bits = static_cast<unsigned long long>(Format::saturatingInt64(arg.number));
    } else {
        return arg.text;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
    std::string text(buffer, result.ptr);
    // `to_chars` writes lowercase digits, so %X raises only a to f.
    if (upper) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// One argument written for its conversion character.
std::string convert(const Log::Arg& arg, char conversion, int precision) {
    switch (conversion) {
        case 'f':
        case 'F':
            if (!arg.isNumber) return arg.text;
            // A precision of -1 means none was written, so 6 is used, as printf does.
            return Format::fixed(arg.number, precision < 0 ? 6 : precision);
        case 'e':
        case 'E':
            if (!arg.isNumber) return arg.text;
            return numberWith(std::chars_format::scientific, arg.number, precision < 0 ? 6 : precision);
        case 'g':
        case 'G':
            if (!arg.isNumber) return arg.text;
            return numberWith(std::chars_format::general, arg.number, precision < 0 ? 6 : precision);
        case 'd':
        case 'i':
        case 'u':
            // Integer text passes unchanged, so 64-bit counters are not rounded through a double.
            // Other numbers are truncated and saturated: 3.9 gives "3".
            if (isIntegerText(arg.text) || !arg.isNumber) return arg.text;
            return Format::integer(Format::saturatingInt64(arg.number));
        case 'x':
        case 'X':
            return hexText(arg, conversion == 'X');
        // Through this branch, a non-number argument under %f, %e, %g or %x keeps its own text
        // instead of producing a number.
        default:  // s, @, c, p and anything else: the argument's own text
            return arg.text;
    }
}

// Each marker consumes the next argument in order. Arguments left over after the last marker are
// never read.
std::string expandArgs(std::string_view format, const std::vector<Log::Arg>& args) {
    std::string out;
    out.reserve(format.size() + 32);
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // "%%" writes one percent sign and consumes no argument.
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[{privacy}][flags][width][.precision][length]conversion
        std::size_t j = i + 1;
        if (j < format.size() && format[j] == '{') {
            const std::size_t close = format.find('}', j);
            if (close == std::string_view::npos) break;  // malformed tail: copied below
            j = close + 1;
        }
        bool leftAlign = false;
        bool zeroPad = false;
        while (j < format.size() && isFlag(format[j])) {
            if (format[j] == '-') leftAlign = true;
            if (format[j] == '0') zeroPad = true;
            ++j;
        }
        int width = 0;
        while (j < format.size() && isDigit(format[j])) {
            // Width is capped at 4096 and precision at 1100, so a huge number in the format cannot
            // overflow an int or ask for an enormous string.
            width = std::min(width * 10 + (format[j] - '0'), 4096);
            ++j;
        }
        int precision = -1;
        if (j < format.size() && format[j] == '.') {
            ++j;
            // A point with no digits means precision 0, as in printf: "%.f" of 2.7 writes "3".
            precision = 0;
            while (j < format.size() && isDigit(format[j])) {
                precision = std::min(precision * 10 + (format[j] - '0'), 1100);
                ++j;
            }
        }
        while (j < format.size() && isLengthModifier(format[j])) ++j;
        // A format ending in the middle of a marker stops here, and its tail is copied verbatim.
        if (j >= format.size()) break;
        const char conversion = format[j];
        const std::string_view marker = format.substr(i, j + 1 - i);
        i = j + 1;
        if (next >= args.size()) {
            // More markers than arguments: keep the marker visible.
            out += marker;
            continue;
        }
        std::string text = convert(args[next++], conversion, precision);
        // With width 6, "-42" under "%06d" becomes "-00042", and under "%-6d" it becomes "-42   ".
        // Left alignment wins over zero padding. Strings and objects are padded with spaces only.
        if (static_cast<int>(text.size()) < width) {
            const std::size_t pad = static_cast<std::size_t>(width) - text.size();
            if (leftAlign) {
                text.append(pad, ' ');
            } else if (zeroPad && conversion != 's' && conversion != '@') {
                const std::size_t signLength = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
                text.insert(signLength, pad, '0');
            } else {
                text.insert(0, pad, ' ');
            }
        }
        out += text;
    }
    if (i < format.size()) out += format.substr(i);
    return out;
}

}  // namespace

Log Log::lifecycle() { return Log("lifecycle"); }
Log Log::engine() { return Log("engine"); }
Log Log::alerts() { return Log("alerts"); }
Log Log::driver() { return Log("driver"); }
Log Log::smc() { return Log("smc"); }
Log Log::category(std::string name) { return Log(std::move(name)); }

Log::Log(std::string category) : category_(std::move(category)) {}

// A double keeps its shortest text for %s and %@, and its value for %f, %e and %g.
Log::Arg Log::toText(double d) { return {Format::shortest(d), true, d}; }

void Log::setSink(std::shared_ptr<LogSink> sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.current = sink ? std::move(sink) : r.system;
}

std::shared_ptr<LogSink> Log::sink() { return currentSink(); }

std::string Log::expand(std::string_view format, const std::vector<std::string>& args) {
    std::vector<Arg> converted;
    converted.reserve(args.size());
    // Plain strings are never numbers, so a numeric marker writes them as given.
    for (const auto& a : args) converted.push_back({a, false, 0});
    return expandArgs(format, converted);
}

void Log::record(LogLevel level, std::string_view format, std::vector<Arg> args) const {
    write(level, expandArgs(format, args));
}

std::string Log::expanded(std::string_view format, const std::vector<Arg>& args) { return expandArgs(format, args); }

void Log::write(LogLevel level, std::string message) const {
    // The current sink is looked up on every write. A sink installed by `setSink` therefore takes
    // effect for all existing `Log` objects.
    LogRecord record{std::string(subsystem), category_, level, std::move(message)};
    // The sink is taken under the lock and used outside it, so a sink swap
    // never waits for a slow write and a sink in use is never destroyed.
    if (auto sink = currentSink()) sink->write(record);
}

void CapturingLogSink::write(const LogRecord& record) {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

std::vector<LogRecord> CapturingLogSink::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> CapturingLogSink::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (const auto& r : records_) out.push_back(r.message);
    return out;
}

// This is a substring match, so an exact whole message is found too.
bool CapturingLogSink::contains(std::string_view message) const {
    std::lock_guard lock(mutex_);
    for (const auto& r : records_) {
        if (r.message.find(message) != std::string::npos) return true;
    }
    return false;
}

void CapturingLogSink::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

// The previous sink is read before the new one is installed, so the destructor restores exactly
// what was there. Nested captures unwind correctly when they are destroyed in reverse order.
ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CapturingLogSink>()), previous_(Log::sink()) {
    Log::setSink(sink_);
}

ScopedLogCapture::~ScopedLogCapture() { Log::setSink(previous_); }

}  // namespace brevanto
