/*
 * Supplies the helper's fixed names and builds the code-signing requirement strings from a bundle
 * identifier and the team id the build defines. Each value is a function-local static, made once
 * on first call. The build stops if BREVANTO_TEAM_ID is missing, so no requirement is formed
 * without a team.
 */
#include "BrevantoShared/HelperConstants.h"

#ifndef BREVANTO_TEAM_ID
#error "BREVANTO_TEAM_ID must be defined by the build"
#endif

namespace brevanto {

namespace {

// "anchor apple generic and identifier "<id>" and certificate leaf[subject.OU] = "<team>""
std::string requirement(std::string_view identifier) {
    std::string text = "anchor apple generic and identifier ";
    text += '"';
    text += identifier;
    text += '"';
    text += " and certificate leaf[subject.OU] = ";
    text += '"';
    // The team comes from teamID(), that is, from BREVANTO_TEAM_ID.
    text += HelperConstants::teamID();
    text += '"';
    return text;
}

}  // namespace

const std::string& HelperConstants::machServiceName() {
    static const std::string value = "com.brevanto.SMCService.xpc";
    return value;
}

const std::string& HelperConstants::daemonPlistName() {
    static const std::string value = "com.brevanto.SMCService.plist";
    return value;
}

const std::string& HelperConstants::daemonLabel() {
    static const std::string value = "com.brevanto.SMCService";
    return value;
}

const std::string& HelperConstants::appBundleID() {
    static const std::string value = "com.brevanto.app";
    return value;
}

const std::string& HelperConstants::teamID() {
    static const std::string value = BREVANTO_TEAM_ID;
    return value;
}

// Built once, on first use; function-local statics are initialised thread-safely.
const std::string& HelperConstants::clientRequirement() {
    // The literal matches appBundleID() but doesn't use it, so changing one needs the other
    // changed too.
    static const std::string value = requirement("com.brevanto.app");
    return value;
}

const std::string& HelperConstants::daemonRequirement() {
    static const std::string value = requirement("com.brevanto.SMCService");
    return value;
}

#ifndef NDEBUG
const std::string& HelperConstants::debugClientRequirement() {
    // Debug builds also accept either identifier joined by "or", with no team clause.
    static const std::string value = "identifier \"Brevanto\" or identifier \"com.brevanto.app\"";
    return value;
}
#endif

}  // namespace brevanto
