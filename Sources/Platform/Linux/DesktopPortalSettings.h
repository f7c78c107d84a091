#pragma once
// The desktop's own appearance and accessibility settings, read from the XDG
// desktop portal's Settings interface over D-Bus and followed live:
//
//   org.freedesktop.appearance       color-scheme (1 dark, 2 light, 0 no preference)
//                                    contrast (1 higher contrast, 0 none), where the portal has it
//   org.gnome.desktop.interface      enable-animations (false: Reduce Motion)
//   org.gnome.desktop.a11y.interface high-contrast (true: increased contrast)
//
// Reading never blocks: start() sends one ReadAll and returns; the answer (or
// a change the portal signals with SettingChanged) arrives on the event loop.
// A portal that does not answer within a short time-out, or no portal at all,
// leaves every value unknown, so the backends below keep what the desktop
// backends said before (today's values); a change signalled later is still
// taken.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Foundation/Clock.h"

namespace brevanto {

class DesktopPortalSettings final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.portal.Desktop";
    static constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* interface = "org.freedesktop.portal.Settings";
    // Long enough for a portal that is started on demand, short enough that a
    // missing one is given up quickly (nothing waits for it meanwhile).
    static constexpr std::chrono::milliseconds defaultTimeout{2000};

    enum class State { idle, waiting, answered, unanswered };

    // What the portal said; none where it said nothing (or no preference).
    struct Values {
        std::optional<bool> dark;
        std::optional<bool> higherContrast;  // org.freedesktop.appearance contrast
        std::optional<bool> highContrast;    // org.gnome.desktop.a11y.interface high-contrast
        std::optional<bool> animations;      // org.gnome.desktop.interface enable-animations
        bool operator==(const Values&) const = default;

        // Increased contrast when either source asks for it; none when neither said.
        std::optional<bool> increasedContrast() const;
        std::optional<bool> reduceMotion() const;
    };

    DesktopPortalSettings(QDBusConnection connection, std::shared_ptr<MonotonicClock> clock,
                          Duration timeout = defaultTimeout, QObject* parent = nullptr);
    ~DesktopPortalSettings() override;

    // Subscribes to changes and sends the first read; returns at once.
    void start();
    State state() const { return state_; }
    const Values& values() const { return values_; }

    // Applies one setting as the portal reports it (a read or a change);
    // unknown namespaces and keys are ignored. Emits changed() when a value moves.
    void apply(const QString& ns, const QString& key, const QVariant& value);

signals:
    // A value changed. Emitted on the object's thread.
    void changed();
    // The first read was answered, failed or timed out.
    void stateChanged();

private slots:
    // SettingChanged(namespace, key, value).
    void onSettingChanged(const QDBusMessage& message);

private:
    void finishRead(State state);

    QDBusConnection connection_;
    std::shared_ptr<MonotonicClock> clock_;
    Duration timeout_;
    State state_ = State::idle;
    Values values_;
    TaskHandle timeoutTask_;
};

// The desktop's appearance with the portal's colour scheme over it: dark or
// light as the portal says, else what `fallback` says; the accent colour is
// always the fallback's.
class PortalAppearance final : public appearance::Appearance {
    Q_OBJECT
public:
    PortalAppearance(std::shared_ptr<DesktopPortalSettings> portal, std::shared_ptr<appearance::Appearance> fallback);
    bool isDark() const override;
    std::optional<QColor> accentColor() const override;

private:
    std::shared_ptr<DesktopPortalSettings> portal_;
    std::shared_ptr<appearance::Appearance> fallback_;
};

// The accessibility options with the portal's over them: Reduce Motion and
// increased contrast as the portal says, else the fallback's; Reduce
// Transparency (which the portal does not carry) is always the fallback's.
class PortalAccessibilitySettings final : public accessibility::AccessibilitySettings {
    Q_OBJECT
public:
    PortalAccessibilitySettings(std::shared_ptr<DesktopPortalSettings> portal,
                                std::shared_ptr<accessibility::AccessibilitySettings> fallback);
    bool reduceMotion() const override;
    bool reduceTransparency() const override;
    bool increasedContrast() const override;

private:
    std::shared_ptr<DesktopPortalSettings> portal_;
    std::shared_ptr<accessibility::AccessibilitySettings> fallback_;
};

// Start-up: reads the portal on `connection` and installs the appearance and
// accessibility backends over it, the desktop backends as their fallbacks.
// Returns at once; call on the main thread once the application exists.
std::shared_ptr<DesktopPortalSettings> installDesktopPortalSettings(
    QDBusConnection connection = QDBusConnection::sessionBus());

}  // namespace brevanto
