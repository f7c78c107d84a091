// The panel's status line for every helper state, with the SMC open and
// closed: a closed SMC is named as what is missing, never blamed on the helper.
#include <gtest/gtest.h>

#include <vector>

#include "BrevantoApp/Views/Components/Presentation.h"

namespace brevanto {
namespace {

using HelperState = SMCDriverActor::HelperState;

TEST(HelperStatusLine, ByHelperStateAndSMC) {
    struct Case {
        HelperState state;
        bool smc;
        std::optional<QString> line;
    };
    const std::vector<Case> cases{
        {HelperState::connected(), true, std::nullopt},
        {HelperState::connected(), false, std::nullopt},
        {HelperState::notRegistered(), true,
         QStringLiteral("Monitoring only. Open Brevanto to install the fan-control helper.")},
        {HelperState::requiresApproval(), true,
         QStringLiteral("Monitoring only. Approve Brevanto in System Settings \u25B8 Login Items & Extensions.")},
        {HelperState::enabled(), true, QStringLiteral("Monitoring only. Connecting to the fan-control helper\u2026")},
        {HelperState::unavailable("handshake timed out"), true,
         QStringLiteral("Monitoring only. The fan-control helper is unavailable (handshake timed out).")},
        // With the SMC closed the readings are missing too: the line says so.
        {HelperState::unavailable("cannot open AppleSMC"), false,
         QStringLiteral("SMC unavailable: cannot open AppleSMC. Readings and fan control are both unavailable.")},
        {HelperState::notRegistered(), false,
         QStringLiteral("SMC unavailable. Readings and fan control are both unavailable.")},
        {HelperState::requiresApproval(), false,
         QStringLiteral("SMC unavailable. Readings and fan control are both unavailable.")},
        {HelperState::enabled(), false, QStringLiteral("SMC unavailable. Readings and fan control are both unavailable.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(helperStatusWording(c.state, c.smc).statusLine, c.line);
    }
}

}  // namespace
}  // namespace brevanto
