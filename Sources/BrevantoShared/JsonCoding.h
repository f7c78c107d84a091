#pragma once
// Strict JSON decoding and encoding for the shared records and the settings that
// store them. Decoding never converts silently: a missing key, a value of the
// wrong JSON type, an unknown raw value, a fraction where an integer belongs
// (2.0 included) and an integer that does not fit the field are all errors.
// Encoding refuses NaN and the infinities, which JSON cannot carry.
//
// Convention for the records built on these helpers: a free `Json toJson(const T&)`
// overload beside each type writes every key, and a static `T::fromJson(const Json&)`
// decodes it or throws DecodingError, so a caller that loads stored data can fall
// back to its defaults on any failure. nlohmann's own to_json/from_json hooks are
// deliberately not used: their conversions are lenient (a float read as an int).
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/RawValue.h"
#include "Platform/Foundation/Uuid.h"

namespace brevanto {

using Json = nlohmann::json;

// A value could not be decoded; no partial record is ever returned with it.
class DecodingError : public std::runtime_error {
public:
    enum class Kind {
        keyNotFound,    // a required key is absent
        valueNotFound,  // a required value is null
        typeMismatch,   // a value of the wrong JSON type (or a fraction for an integer)
        dataCorrupted,  // malformed text, an unknown raw value, a number out of range
    };

    DecodingError(Kind kind, std::string description)
        : std::runtime_error(description), kind_(kind), description_(std::move(description)) {}

    Kind kind() const { return kind_; }
    const std::string& description() const { return description_; }

private:
    Kind kind_;
    std::string description_;
};

// A value could not be encoded (a non-finite number, a string that is not UTF-8).
class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(std::string description)
        : std::runtime_error(description), description_(std::move(description)) {}
    const std::string& description() const { return description_; }

private:
    std::string description_;
};

namespace JsonCoding {

// ---- Text ------------------------------------------------------------------

// Parses JSON text; malformed text, invalid UTF-8, a number too large for a
// double or nesting deeper than JsonText::maxDepth throws DecodingError
// (dataCorrupted).
Json parse(std::string_view text);

// Writes compact JSON text; a string that is not valid UTF-8 throws EncodingError.
std::string dump(const Json& value);

// ---- Values ----------------------------------------------------------------
// Each throws DecodingError when the value is not of the named kind.

const Json& asObject(const Json& value);
const Json& asArray(const Json& value);
std::string asString(const Json& value);
bool asBool(const Json& value);
// Any JSON number.
double asDouble(const Json& value);
// A JSON integer within the signed 64-bit range; a number written with a fraction
// or exponent (2.0, 2.5, 1e3), or one beyond 64 bits, is refused.
std::int64_t asInt64(const Json& value);
// As asInt64, and within the range of int.
int asInt(const Json& value);
// A string holding a 36-character hyphenated identifier.
Uuid asUuid(const Json& value);

// ---- Keyed members -----------------------------------------------------------

// The value under `key`; throws when `object` is not an object (typeMismatch),
// when the key is absent (keyNotFound) or when its value is null (valueNotFound).
const Json& requireMember(const Json& object, std::string_view key);
// The value under `key`, or nullptr when the key is absent or its value is null.
// Throws only when `object` is not an object.
const Json* optionalMember(const Json& object, std::string_view key);

const Json& requireObject(const Json& object, std::string_view key);
const Json& requireArray(const Json& object, std::string_view key);
std::string requireString(const Json& object, std::string_view key);
bool requireBool(const Json& object, std::string_view key);
double requireDouble(const Json& object, std::string_view key);
std::int64_t requireInt64(const Json& object, std::string_view key);
int requireInt(const Json& object, std::string_view key);
Uuid requireUuid(const Json& object, std::string_view key);

// Prefixes an error met while decoding the value of `key` with the key's name.
[[noreturn]] void throwUnderKey(std::string_view key, const DecodingError& error);

// Decodes the value under `key` with `decode` (any callable taking the member's
// Json, e.g. `SensorCategory::fromJson`), naming the key in any error.
template <class Decode>
auto requireWith(const Json& object, std::string_view key, Decode decode)
    -> decltype(decode(std::declval<const Json&>())) {
    const Json& member = requireMember(object, key);
    try {
        return decode(member);
    } catch (const DecodingError& error) {
        throwUnderKey(key, error);
    }
}

// The object itself, checked to be an object (for a record's top level).
const Json& requireObject(const Json& value);

// For an enumeration with payloads stored as an object with exactly one case key:
// returns the one key among `caseKeys` that `object` holds (other keys are
// ignored). Zero or several case keys throw typeMismatch with the description
// "Invalid number of keys found, expected one."
std::string requireOneCaseKey(const Json& object, std::initializer_list<std::string_view> caseKeys);

// An unknown raw value of an enumeration (dataCorrupted).
[[noreturn]] void throwUnknownRawValue(std::string_view typeName, std::string_view raw);
[[noreturn]] void throwUnknownRawValue(std::string_view typeName, std::int64_t raw);

// A string-backed enumeration (see Platform/Foundation/RawValue.h) from its
// raw value; an unknown one throws as above, naming `typeName`.
template <typename E>
E decodeRawValue(const Json& value, std::string_view typeName) {
    const std::string raw = asString(value);
    if (auto decoded = caseWithRawValue<E>(raw)) return *decoded;
    throwUnknownRawValue(typeName, raw);
}

// ---- Encoding ----------------------------------------------------------------

// A finite double as a JSON number; NaN and the infinities throw EncodingError.
Json encodeDouble(double value);
// The upper-case 36-character form.
Json encodeUuid(const Uuid& value);

// ---- Maps keyed by an enumeration --------------------------------------------
// Stored as one array alternating a key and its value: [k1, v1, k2, v2, ...].

template <class Map, class KeyEncoder, class ValueEncoder>
Json encodeAlternatingPairs(const Map& map, KeyEncoder encodeKey, ValueEncoder encodeValue) {
    Json array = Json::array();
    for (const auto& [key, value] : map) {
        array.push_back(encodeKey(key));
        array.push_back(encodeValue(value));
    }
    return array;
}

// Decodes the alternating array into (key, value) pairs in stored order. Not an
// array, an odd element count, or any key or value that fails throws DecodingError.
template <class Key, class Value, class KeyDecoder, class ValueDecoder>
std::vector<std::pair<Key, Value>> decodeAlternatingPairs(const Json& value, KeyDecoder decodeKey,
                                                          ValueDecoder decodeValue) {
    const Json& array = asArray(value);
    if (array.size() % 2 != 0) {
        throw DecodingError(DecodingError::Kind::dataCorrupted,
                            "Expected an array of alternating keys and values, found an odd number of elements.");
    }
    std::vector<std::pair<Key, Value>> pairs;
    pairs.reserve(array.size() / 2);
    for (std::size_t i = 0; i < array.size(); i += 2) {
        Key k = decodeKey(array[i]);
        Value v = decodeValue(array[i + 1]);
        pairs.emplace_back(std::move(k), std::move(v));
    }
    return pairs;
}

}  // namespace JsonCoding
}  // namespace brevanto
