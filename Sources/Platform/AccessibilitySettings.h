#pragma once
// Our stand-in for the accessibility display options the theme honours:
// Reduce Motion, Reduce Transparency and increased contrast. The desktop
// backend answers what Qt can tell; tests install a settable one.
#include <QObject>
#include <memory>

namespace brevanto::accessibility {

class AccessibilitySettings : public QObject {
    Q_OBJECT
public:
    virtual bool reduceMotion() const = 0;
    virtual bool reduceTransparency() const = 0;
    virtual bool increasedContrast() const = 0;

signals:
    // One of the answers may have changed. Emitted on the main thread.
    void changed();
};

// Qt 6.4 exposes none of the three options on Linux (its general UI-effects
// flag is off on most desktops that never set it, so it cannot stand for
// Reduce Motion): every option reads as off.
class DesktopAccessibilitySettings final : public AccessibilitySettings {
    Q_OBJECT
public:
    bool reduceMotion() const override { return false; }
    bool reduceTransparency() const override { return false; }
    bool increasedContrast() const override { return false; }
};

// Options that change only when told to (tests).
class SettableAccessibilitySettings final : public AccessibilitySettings {
    Q_OBJECT
public:
    struct Options {
        bool reduceMotion = false;
        bool reduceTransparency = false;
        bool increasedContrast = false;
    };
    SettableAccessibilitySettings() = default;
    explicit SettableAccessibilitySettings(Options options) : options_(options) {}

    bool reduceMotion() const override { return options_.reduceMotion; }
    bool reduceTransparency() const override { return options_.reduceTransparency; }
    bool increasedContrast() const override { return options_.increasedContrast; }

    void setReduceMotion(bool on);
    void setReduceTransparency(bool on);
    void setIncreasedContrast(bool on);

private:
    void set(bool Options::*option, bool on);
    Options options_;
};

// The process's backend; the desktop one until another is installed.
std::shared_ptr<AccessibilitySettings> currentAccessibilitySettings();
// Installs the backend (start-up, or a test); nullptr restores the desktop one.
// Emits `accessibilityChanges()->changed()`.
void installAccessibilitySettings(std::shared_ptr<AccessibilitySettings> backend);

// One object to watch for every change of the options: the installed
// backend's own and a change of backend. Lives on the main thread.
class AccessibilityChanges final : public QObject {
    Q_OBJECT
signals:
    void changed();
};
AccessibilityChanges* accessibilityChanges();

}  // namespace brevanto::accessibility
