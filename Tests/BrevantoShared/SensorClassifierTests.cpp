/*
 * Pins how a sensor key, its SMC data type and an optional sample combine into a sensor class and
 * a display name. One table walks the recognised key prefixes, the type and range conditions under
 * which a temperature-like key is still classed as other, the fan and electrical keys, and keys
 * that fall through with their name unchanged.
 */
#include "BrevantoShared/SensorClassifier.h"

#include <gtest/gtest.h>

namespace brevanto {
namespace {

using SensorClassifier::Classification;
using SensorClassifier::classify;

TEST(SensorClassifierTest, ClassifiesAndNamesKeys) {
    struct Case {
        const char* key;
        SMCDataType type;
        std::optional<double> sample;
        SensorClass expectedClass;
        const char* expectedName;
    };
    // A type outside the handled set, built from a raw code, to show that fan current-speed keys
    // do not depend on the type.
    const SMCDataType ch8 = SMCDataType::other(0x6368382A);
    // The name comes from the key alone, so it is the same whether or not the class drops to
    // other; keys with an unknown prefix, and keys shorter than four characters, keep the raw key
    // as their name. A temperature needs sp78 or flt and a sample from -40 to 130 inclusive, as
    // the -40.5 and 131 cases show, and an absent sample is never one.
    const Case cases[] = {
        // temperatures: sp78 or flt with a plausible sample
        {"TC0P", SMCDataType::sp78, 45.5, SensorClass::temperature, "CPU P"},
        {"Tp09", SMCDataType::flt, 61.0, SensorClass::temperature, "P-Core 9"},
        {"Te05", SMCDataType::flt, 50.0, SensorClass::temperature, "E-Core 5"},
        {"TB1T", SMCDataType::sp78, 30.0, SensorClass::temperature, "Battery 1T"},
        {"Tne0", SMCDataType::flt, 40.0, SensorClass::temperature, "Neural Engine"},
        {"TH0x", SMCDataType::flt, 40.0, SensorClass::temperature, "Storage x"},
        {"Tf04", SMCDataType::flt, 40.0, SensorClass::temperature, "SoC Fabric 4"},
        {"Tg10", SMCDataType::flt, 40.0, SensorClass::temperature, "GPU 10"},
        {"Ta00", SMCDataType::sp78, 25.0, SensorClass::temperature, "Ambient"},
        {"TS0P", SMCDataType::sp78, 25.0, SensorClass::temperature, "Enclosure P"},
        {"Tm0P", SMCDataType::sp78, 25.0, SensorClass::temperature, "Memory P"},
        {"TW0P", SMCDataType::sp78, 25.0, SensorClass::temperature, "TW0P"},
        {"Tne", SMCDataType::sp78, 25.0, SensorClass::temperature, "Tne"},
        {"TC", SMCDataType::sp78, 25.0, SensorClass::temperature, "TC"},
        {"TC0P", SMCDataType::sp78, -40.0, SensorClass::temperature, "CPU P"},
        {"TC0P", SMCDataType::sp78, 130.0, SensorClass::temperature, "CPU P"},
        // not temperatures, though named like one
        {"TC0P", SMCDataType::sp78, 131.0, SensorClass::other, "CPU P"},
        {"TC0P", SMCDataType::sp78, -40.5, SensorClass::other, "CPU P"},
        {"TC0P", SMCDataType::fpe2, 45.5, SensorClass::other, "CPU P"},
        {"TC0P", SMCDataType::ui8, 45.0, SensorClass::other, "CPU P"},
        {"TC0P", SMCDataType::sp78, std::nullopt, SensorClass::other, "CPU P"},
        // power, voltage, current: flt only
        {"PZ01", SMCDataType::flt, 12.5, SensorClass::power, "PZ01"},
        {"PZ01", SMCDataType::ui16, 12.0, SensorClass::other, "PZ01"},
        {"VD0R", SMCDataType::flt, 12.1, SensorClass::voltage, "VD0R"},
        {"VD0R", SMCDataType::sp78, 12.1, SensorClass::other, "VD0R"},
        {"ID0R", SMCDataType::flt, 3.2, SensorClass::current, "ID0R"},
        {"ID0R", SMCDataType::fpe2, 3.2, SensorClass::other, "ID0R"},
        // fans: current-speed keys whatever the type
        {"F0Ac", SMCDataType::fpe2, 2000.0, SensorClass::fan, "F0Ac"},
        {"F1Ac", ch8, std::nullopt, SensorClass::fan, "F1Ac"},
        {"F0Mn", SMCDataType::flt, 1200.0, SensorClass::other, "F0Mn"},
        {"FNum", SMCDataType::ui8, 2.0, SensorClass::other, "FNum"},
        // everything else
        {"#KEY", SMCDataType::ui32, 300.0, SensorClass::other, "#KEY"},
        {"tC0P", SMCDataType::sp78, 45.0, SensorClass::other, "tC0P"},
        {"", SMCDataType::flt, 1.0, SensorClass::other, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Class and name are compared together, so a wrong name fails a case just as a wrong class
        // does.
        EXPECT_EQ(classify(c.key, c.type, c.sample), (Classification{c.expectedClass, c.expectedName}));
    }
}

}  // namespace
}  // namespace brevanto
