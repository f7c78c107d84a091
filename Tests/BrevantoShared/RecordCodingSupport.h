#pragma once
// Table-driven checks of a record's stored form: a valid object that decodes, and
// mutations of it that must each be refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrevantoShared/JsonCoding.h"

namespace brevanto::test {

struct Mutation {
    std::string label;
    std::string key;
    std::optional<Json> replacement;  // none: remove the key
};

inline Mutation removing(std::string key) { return {"without " + key, key, std::nullopt}; }
inline Mutation setting(std::string key, Json value) {
    std::string label = key + " = " + value.dump();
    return {label, std::move(key), std::move(value)};
}

// Every key of `valid` removed in turn, plus the given replacements, must fail to decode.
template <class Decode>
void expectEachMutationRefused(const Json& valid, const std::vector<Mutation>& replacements, Decode decode) {
    std::vector<Mutation> mutations;
    for (const auto& item : valid.items()) mutations.push_back(removing(item.key()));
    mutations.insert(mutations.end(), replacements.begin(), replacements.end());
    for (const auto& m : mutations) {
        Json broken = valid;
        if (m.replacement) {
            broken[m.key] = *m.replacement;
        } else {
            broken.erase(m.key);
        }
        EXPECT_THROW(decode(broken), DecodingError) << m.label;
    }
    EXPECT_NO_THROW(decode(valid));
}

}  // namespace brevanto::test
