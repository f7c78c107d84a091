/*
 * Builds each per-fan key as "F", the index digit and a suffix, so fan 1's target is "F1Tg".
 */
#include "BrevantoShared/FanKey.h"

#include <cassert>

namespace brevanto::FanKey {
namespace {
std::string fanKey(int index, const char* suffix) {
    assert(index >= 0 && index <= 9 && "fan keys exist for fans 0 to 9");
    std::string key = "F";
    // The digit is '0' plus the index, so only 0 to 9 form one character.
    key += static_cast<char>('0' + index);
    key += suffix;
    return key;
}
}  // namespace

std::string current(int index) { return fanKey(index, "Ac"); }
std::string minimum(int index) { return fanKey(index, "Mn"); }
std::string maximum(int index) { return fanKey(index, "Mx"); }
std::string target(int index) { return fanKey(index, "Tg"); }
std::string mode(int index) { return fanKey(index, "Md"); }

}  // namespace brevanto::FanKey
