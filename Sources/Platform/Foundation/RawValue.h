#pragma once
// Lookup for value types that list their cases (`allCases()`) and give each a
// raw value (`rawValue()`), as the stored enumerations do.
#include <optional>

namespace brevanto {

// The case whose raw value is `raw`, or none.
template <typename E, typename Raw>
std::optional<E> caseWithRawValue(const Raw& raw) {
    for (E candidate : E::allCases()) {
        if (candidate.rawValue() == raw) return candidate;
    }
    return std::nullopt;
}

}  // namespace brevanto
