#pragma once
// A property value as the system's property lists hand it out (a service's
// product name, a registry entry's property): absent, a Boolean, a number, a
// string, or something of another kind (data, an array, a dictionary) that the
// callers here never look into. Plain C++, so libraries without Qt can use it.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace brevanto {

class PropertyValue {
public:
    // A value of a kind the callers do not read.
    struct Opaque {
        bool operator==(const Opaque&) const = default;
    };

    PropertyValue() = default;  // absent
    static PropertyValue boolean(bool b) { return PropertyValue(Storage(std::in_place_index<1>, b)); }
    static PropertyValue number(double d) { return PropertyValue(Storage(std::in_place_index<2>, d)); }
    static PropertyValue string(std::string s) { return PropertyValue(Storage(std::in_place_index<3>, std::move(s))); }
    static PropertyValue opaque() { return PropertyValue(Storage(std::in_place_index<4>)); }

    bool isAbsent() const { return value_.index() == 0; }
    bool isBoolean() const { return value_.index() == 1; }
    bool isNumber() const { return value_.index() == 2; }
    bool isString() const { return value_.index() == 3; }

    std::optional<bool> asBoolean() const {
        return isBoolean() ? std::optional<bool>(std::get<1>(value_)) : std::nullopt;
    }
    std::optional<double> asNumber() const {
        return isNumber() ? std::optional<double>(std::get<2>(value_)) : std::nullopt;
    }
    std::optional<std::string> asString() const {
        return isString() ? std::optional<std::string>(std::get<3>(value_)) : std::nullopt;
    }

    bool operator==(const PropertyValue&) const = default;

private:
    using Storage = std::variant<std::monostate, bool, double, std::string, Opaque>;
    explicit PropertyValue(Storage v) : value_(std::move(v)) {}
    Storage value_;
};

}  // namespace brevanto
