#pragma once
// Builds sensor tables for tests and machine fixtures from SMC key families.
//
//   SensorTableBuilder()
//       .family("Tp", {0, 1, 2, /* gap */ 5, 6}, 55.0)   // Tp00 Tp01 Tp02 Tp05 Tp06
//       .key("TB0T", 35.0)
//       .key("TW0P", 40.0).unnamed()
//       .build();
//
// Every added sensor is a temperature sensor whose id equals its key, with the
// category discovery gives a temperature key of that prefix and a name of its
// own (so it counts as a named sensor). The modifiers (`named`, `unnamed`,
// `category`, `sensorClass`) change the sensors added by the last `family` or
// `key` call. Header-only, so the benchmarks can use it too.
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BrevantoShared/SensorModels.h"

namespace brevanto::test {

class SensorTableBuilder {
public:
    // The two-character base-62 suffix of a family member: 0 → "00", 10 → "0A",
    // 62 → "10", 98 → "1a". Throws for numbers outside 0...3843.
    static std::string suffix(int number) {
        static constexpr std::string_view digits =
            "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        if (number < 0 || number >= 62 * 62) {
            throw std::out_of_range("suffix number outside two base-62 digits");
        }
        const auto n = static_cast<std::size_t>(number);
        return {digits[n / 62], digits[n % 62]};
    }

    // The category discovery assigns to a temperature key.
    static SensorCategory categoryForTemperatureKey(std::string_view key) {
        const std::string_view head = key.substr(0, 2);
        if (head == "Tp" || head == "Te" || head == "TC") return SensorCategory::cpu;
        if (head == "Tg" || head == "TG") return SensorCategory::gpu;
        if (head == "Tm" || head == "TM") return SensorCategory::memory;
        if (head == "TB" || head == "Tb") return SensorCategory::battery;
        if (head == "Tn" || head == "Tf") return SensorCategory::neuralEngine;
        return SensorCategory::enclosure;
    }

    // One sensor per number, all reading `value`: key = prefix + suffix(number).
    SensorTableBuilder& family(const std::string& prefix, std::initializer_list<int> numbers, double value) {
        beginGroup();
        for (int number : numbers) {
            add(prefix + suffix(number), value);
        }
        return *this;
    }

    // One sensor per (number, value) pair.
    SensorTableBuilder& family(const std::string& prefix,
                               std::initializer_list<std::pair<int, double>> members) {
        beginGroup();
        for (const auto& [number, value] : members) {
            add(prefix + suffix(number), value);
        }
        return *this;
    }

    // `count` consecutive members from `first`, all reading `value`.
    SensorTableBuilder& run(const std::string& prefix, int first, int count, double value) {
        beginGroup();
        for (int i = 0; i < count; ++i) {
            add(prefix + suffix(first + i), value);
        }
        return *this;
    }

    // One sensor with exactly this key (any length).
    SensorTableBuilder& key(const std::string& key, double value) {
        beginGroup();
        add(key, value);
        return *this;
    }

    // Gives every sensor of the last group this name.
    SensorTableBuilder& named(const std::string& name) {
        for (std::size_t i = groupStart_; i < sensors_.size(); ++i) sensors_[i].name = name;
        return *this;
    }

    // Marks the last group as sensors the classifier could not name (name = key).
    SensorTableBuilder& unnamed() {
        for (std::size_t i = groupStart_; i < sensors_.size(); ++i) sensors_[i].name = sensors_[i].key;
        return *this;
    }

    SensorTableBuilder& category(SensorCategory category) {
        for (std::size_t i = groupStart_; i < sensors_.size(); ++i) sensors_[i].category = category;
        return *this;
    }

    // Changes the class (and unit) of the last group; a class other than
    // temperature also moves it to the enclosure category, as discovery does.
    SensorTableBuilder& sensorClass(SensorClass sensorClass) {
        for (std::size_t i = groupStart_; i < sensors_.size(); ++i) {
            sensors_[i].sensorClass = sensorClass;
            sensors_[i].unit = std::string(sensorClass.unit());
            if (sensorClass != SensorClass::temperature) sensors_[i].category = SensorCategory::enclosure;
        }
        return *this;
    }

    std::vector<SMCSensor> build() const { return sensors_; }

private:
    void beginGroup() { groupStart_ = sensors_.size(); }

    void add(const std::string& key, double value) {
        sensors_.push_back(SMCSensor{key, key, "Sensor " + key, categoryForTemperatureKey(key), value,
                                     SensorClass::temperature,
                                     std::string(SensorClass(SensorClass::temperature).unit())});
    }

    std::vector<SMCSensor> sensors_;
    std::size_t groupStart_ = 0;
};

}  // namespace brevanto::test
