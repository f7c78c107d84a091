/*
 * Implements the strict decoding and encoding helpers declared beside it, working on
 * nlohmann::json values. Each as* function checks one value's JSON type and range, and throws
 * DecodingError with a message naming the expected and the found kind. The require* functions
 * first fetch a keyed member through requireMember, then run one as* function through requireWith,
 * which re-throws any failure with the key's name prefixed. On the encoding side, nlohmann's
 * exceptions and non-finite doubles become EncodingError. No state is shared; each function
 * depends only on its arguments.
 */
#include "BrevantoShared/JsonCoding.h"

#include <cmath>
#include <limits>

#include "Platform/Foundation/JsonText.h"

namespace brevanto::JsonCoding {

namespace {

using Kind = DecodingError::Kind;

// Maps a value's JSON type to the noun used in type-mismatch messages. All three number
// representations read as "a number", so the message does not depend on how the parser stored the
// number.
std::string foundKind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::object: return "a dictionary";
        case Json::value_t::array: return "an array";
        case Json::value_t::string: return "a string";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        case Json::value_t::binary: return "binary data";
        case Json::value_t::discarded: return "a discarded value";
    }
    // Reached only for a type value outside the listed cases.
    return "an unknown value";
}

[[noreturn]] void throwTypeMismatch(std::string_view expected, const Json& found) {
    throw DecodingError(Kind::typeMismatch, "Expected to decode " + std::string(expected) + " but found " +
                                                foundKind(found) + " instead.");
}

}  // namespace

Json parse(std::string_view text) {
    auto parsed = JsonText::parse(text);
    // A failed parse carries its own error text, which is embedded in the dataCorrupted message;
    // on success the parsed value is moved out of the result.
    if (!parsed) throw DecodingError(Kind::dataCorrupted, "The given data was not valid JSON: " + parsed.error + ".");
    return std::move(*parsed.value);
}

std::string dump(const Json& value) {
    try {
        // nlohmann::json's dump throws on a string that is not valid UTF-8; the catch turns that
        // into EncodingError, so callers deal only with this module's error types.
        return value.dump();
    } catch (const Json::exception& error) {
        throw EncodingError(std::string("The value could not be written as JSON. ") + error.what());
    }
}

const Json& asObject(const Json& value) {
    if (!value.is_object()) throwTypeMismatch("Dictionary", value);
    return value;
}

const Json& asArray(const Json& value) {
    if (!value.is_array()) throwTypeMismatch("Array", value);
    return value;
}

std::string asString(const Json& value) {
    if (!value.is_string()) throwTypeMismatch("String", value);
    return value.get_ref<const std::string&>();
}

bool asBool(const Json& value) {
    if (!value.is_boolean()) throwTypeMismatch("Bool", value);
    return value.get<bool>();
}

// Integers are widened to double, so a value above 2^53 may round: 9007199254740993 decodes as
// 9007199254740992.
double asDouble(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer: return static_cast<double>(value.get<std::int64_t>());
        case Json::value_t::number_unsigned: return static_cast<double>(value.get<std::uint64_t>());
        case Json::value_t::number_float: return value.get<double>();
        default: throwTypeMismatch("Double", value);
    }
}

std::int64_t asInt64(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer: return value.get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            // The parser stores non-negative integers as unsigned, so 9223372036854775808 (one
            // past the Int64 maximum) arrives here and is refused rather than wrapped to a
            // negative number.
            std::uint64_t u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                throw DecodingError(Kind::dataCorrupted, "Parsed JSON number <" + std::to_string(u) +
                                                             "> does not fit in Int64.");
            }
            return static_cast<std::int64_t>(u);
        }
        case Json::value_t::number_float:
            // A fraction, an exponent form, or an integer too large for 64 bits
            // (the parser keeps those only as doubles).
            throw DecodingError(Kind::dataCorrupted, "Parsed JSON number <" + value.dump() +
                                                         "> is not an integer that fits in Int64.");
        default: throwTypeMismatch("Int", value);
    }
}

int asInt(const Json& value) {
    std::int64_t v = asInt64(value);
    // The range check runs after asInt64, so a float or a number beyond 64 bits fails there first.
    // With a 32-bit int, 3000000000 passes asInt64 and is refused here.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        throw DecodingError(Kind::dataCorrupted, "Parsed JSON number <" + std::to_string(v) + "> does not fit in Int.");
    }
    return static_cast<int>(v);
}

Uuid asUuid(const Json& value) {
    if (!value.is_string()) throwTypeMismatch("UUID", value);
    const auto& text = value.get_ref<const std::string&>();
    // Only the string type is checked above; the format check belongs to Uuid::parse, and the
    // failure message leaves out the offending text.
    auto parsed = Uuid::parse(text);
    if (!parsed) {
        throw DecodingError(Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
    }
    return *parsed;
}

const Json& requireObject(const Json& value) { return asObject(value); }

// Keeps the inner error's kind and prefixes the key, so nested requireWith calls build a path with
// the outermost key first. A failure under "b" inside "a" reads "a": "b": followed by the inner
// description.
void throwUnderKey(std::string_view key, const DecodingError& error) {
    throw DecodingError(error.kind(), "\"" + std::string(key) + "\": " + error.description());
}

const Json& requireMember(const Json& object, std::string_view key) {
    // Checked first because find on a non-object yields end(), which would otherwise report
    // keyNotFound instead of typeMismatch.
    asObject(object);
    auto it = object.find(key);
    if (it == object.end()) {
        throw DecodingError(Kind::keyNotFound, "No value associated with key \"" + std::string(key) + "\".");
    }
    // A key that is present but null gives valueNotFound, kept distinct from an absent key;
    // optionalMember treats the two alike.
    if (it->is_null()) {
        throw DecodingError(Kind::valueNotFound, "\"" + std::string(key) + "\": Expected a value but found null instead.");
    }
    return *it;
}

const Json* optionalMember(const Json& object, std::string_view key) {
    asObject(object);
    auto it = object.find(key);
    // Absent and null both give nullptr, so a caller cannot tell them apart; a non-null result
    // points into `object`.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Each require* below is requireMember plus one as* decoder, so a wrong type under key "x" reads
// "x": Expected to decode ... but found ... instead.
const Json& requireObject(const Json& object, std::string_view key) {
    return requireWith(object, key, asObject);
}

const Json& requireArray(const Json& object, std::string_view key) {
    return requireWith(object, key, asArray);
}

std::string requireString(const Json& object, std::string_view key) {
    return requireWith(object, key, asString);
}

bool requireBool(const Json& object, std::string_view key) {
    return requireWith(object, key, asBool);
}

double requireDouble(const Json& object, std::string_view key) {
    return requireWith(object, key, asDouble);
}

std::int64_t requireInt64(const Json& object, std::string_view key) {
    return requireWith(object, key, asInt64);
}

int requireInt(const Json& object, std::string_view key) {
    return requireWith(object, key, asInt);
}

Uuid requireUuid(const Json& object, std::string_view key) {
    return requireWith(object, key, asUuid);
}

// Counts every listed case key present in the object, even one whose value is null; keys outside
// `caseKeys` do not count. With caseKeys {"a", "b"}, {"a": 1, "z": 2} returns "a", while {} or
// {"a": 1, "b": 2} throws.
std::string requireOneCaseKey(const Json& object, std::initializer_list<std::string_view> caseKeys) {
    asObject(object);
    const std::string_view* found = nullptr;
    std::size_t count = 0;
    for (const auto& key : caseKeys) {
        if (object.contains(key)) {
            ++count;
            // `found` points into the initializer list, which stays alive for the whole call, so
            // it is still valid when read after the loop.
            found = &key;
        }
    }
    if (count != 1) {
        throw DecodingError(Kind::typeMismatch, "Invalid number of keys found, expected one.");
    }
    return std::string(*found);
}

// Both overloads give dataCorrupted with the raw value in the message, so an unknown enumeration
// case is reported like any other bad data.
void throwUnknownRawValue(std::string_view typeName, std::string_view raw) {
    throw DecodingError(Kind::dataCorrupted, "Cannot initialize " + std::string(typeName) +
                                                 " from invalid String value " + std::string(raw));
}

void throwUnknownRawValue(std::string_view typeName, std::int64_t raw) {
    throw DecodingError(Kind::dataCorrupted, "Cannot initialize " + std::string(typeName) +
                                                 " from invalid Int value " + std::to_string(raw));
}

Json encodeDouble(double value) {
    if (!std::isfinite(value)) {
        // NaN is tested first because it compares neither below nor above zero. For the rest the
        // sign picks the name, so -1/0.0 is reported as -Double.infinity.
        const char* name = std::isnan(value) ? "Double.nan" : (value < 0 ? "-Double.infinity" : "Double.infinity");
        throw EncodingError(std::string("Unable to encode ") + name + " directly in JSON.");
    }
    return Json(value);
}

Json encodeUuid(const Uuid& value) { return Json(value.toString()); }

}  // namespace brevanto::JsonCoding
