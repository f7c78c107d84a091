/*
 * Keeps the process's activation backend in one function-local slot. Implements the base
 * behaviour: setActivationPolicy records the policy, counts the write and hands it to applyPolicy,
 * which a subclass overrides. activate restores, raises and focuses a window.
 */
#include "Platform/ApplicationActivation.h"

#include <QWindow>

#include "Platform/BackendSlot.h"

namespace brevanto::activation {
namespace {

BackendSlot<ApplicationActivation, ApplicationActivation>& activationSlot() {
    static BackendSlot<ApplicationActivation, ApplicationActivation> instance;
    return instance;
}

}  // namespace

std::string_view describe(ActivationPolicy policy) {
    // Any value other than regular reads as "accessory".
    return policy == ActivationPolicy::regular ? "regular" : "accessory";
}

void ApplicationActivation::setActivationPolicy(ActivationPolicy policy) {
    policy_ = policy;
    // Counted on every call, even one that repeats the current policy.
    ++policyWrites_;
    applyPolicy(policy);
}

void ApplicationActivation::activate(QWindow& window) {
    // Clears only the minimized flag, keeping maximized or fullscreen states, so the window is
    // shown before it is raised and focused.
    if (window.windowStates() & Qt::WindowMinimized) window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.raise();
    window.requestActivate();
}

std::shared_ptr<ApplicationActivation> applicationActivation() { return activationSlot().get(); }

void installApplicationActivation(std::shared_ptr<ApplicationActivation> backend) {
    activationSlot().install(std::move(backend));
}

}  // namespace brevanto::activation
