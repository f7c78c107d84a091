// Command-line entry while the application is being built: prints what the
// shared model knows so far, the built-in profiles and the helper constants.
#include <iostream>

#include "BrevantoShared/FanProfile.h"
#include "BrevantoShared/HelperConstants.h"
#include "BrevantoShared/JsonCoding.h"

int main() {
    using namespace brevanto;
    Json profiles = Json::array();
    for (const auto& profile : FanProfile::builtins()) profiles.push_back(toJson(profile));

    Json helper = Json::object();
    helper["machServiceName"] = HelperConstants::machServiceName();
    helper["daemonPlistName"] = HelperConstants::daemonPlistName();
    helper["daemonLabel"] = HelperConstants::daemonLabel();
    helper["appBundleID"] = HelperConstants::appBundleID();
    helper["teamID"] = HelperConstants::teamID();
    helper["heartbeatInterval"] = HelperConstants::heartbeatInterval();
    helper["heartbeatTimeout"] = HelperConstants::heartbeatTimeout();
    helper["xpcCallTimeout"] = HelperConstants::xpcCallTimeout();
    helper["clientRequirement"] = HelperConstants::clientRequirement();
    helper["daemonRequirement"] = HelperConstants::daemonRequirement();
    helper["helperBuildVersion"] = std::string(helperBuildVersion);

    Json out = Json::object();
    out["builtinProfiles"] = std::move(profiles);
    out["helperConstants"] = std::move(helper);
    std::cout << out.dump(2) << '\n';
    return 0;
}
