#pragma once
// A German locale for the C, C++ and Qt defaults while a test runs: the
// views' pure tables run under it, so a comma decimal can never reach a
// number they write.
#include <gtest/gtest.h>

#include <QLocale>

#include "Support/TestSupport.h"

namespace brevanto::test {

class GermanLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(comma_.active()) << "no comma-decimal locale installed (de_DE.UTF-8 expected)";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

private:
    CommaLocaleGuard comma_;
};

}  // namespace brevanto::test
