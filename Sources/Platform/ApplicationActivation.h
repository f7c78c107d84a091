#pragma once
// Our stand-in for the application's activation policy: whether it shows
// itself as a regular application (a Dock icon and application menu on the
// Mac; on this desktop, a taskbar entry for each of its windows) or as an
// accessory that lives in the status area alone (no taskbar entry). Also the
// request to bring the application forward.
//
// The fallback backend records the policy and asks the windowing system for
// nothing beyond Qt's own activation; the desktop backend (Platform/Linux)
// applies the policy to every ordinary window of the application.
#include <memory>
#include <string_view>

class QWindow;

namespace brevanto::activation {

enum class ActivationPolicy { regular, accessory };

std::string_view describe(ActivationPolicy policy);

class ApplicationActivation {
public:
    virtual ~ApplicationActivation() = default;

    ActivationPolicy activationPolicy() const { return policy_; }
    // How many times a policy was set (tests read it: the start-up task sets it on each run).
    int policyWrites() const { return policyWrites_; }

    // Records the policy, then applies it to the application's windows.
    void setActivationPolicy(ActivationPolicy policy);
    // Brings `window` forward and gives it the focus, as activating the application does.
    virtual void activate(QWindow& window);

protected:
    virtual void applyPolicy(ActivationPolicy) {}

private:
    ActivationPolicy policy_ = ActivationPolicy::regular;
    int policyWrites_ = 0;
};

// The process's backend; the fallback until one is installed.
std::shared_ptr<ApplicationActivation> applicationActivation();
// Installs the backend (start-up, or a test); nullptr restores the fallback.
void installApplicationActivation(std::shared_ptr<ApplicationActivation> backend);

}  // namespace brevanto::activation
