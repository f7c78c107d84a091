#pragma once
// Our stand-in for the desktop's appearance: whether it is dark, and the
// control accent colour the user picked. On Linux the desktop backend reads
// the application palette; tests and the "--appearance=" launch argument
// install a settable one.
#include <QColor>
#include <QObject>
#include <memory>
#include <optional>

namespace brevanto::appearance {

class Appearance : public QObject {
    Q_OBJECT
public:
    // True when the desktop is in its dark appearance.
    virtual bool isDark() const = 0;
    // The desktop's control accent colour; none when it does not say.
    virtual std::optional<QColor> accentColor() const = 0;

signals:
    // Either answer may have changed. Emitted on the main thread.
    void changed();
};

// Reads the application palette when a QGuiApplication exists: dark when the
// window colour is darker than its text, the accent being the highlight colour.
// Without one it is light and names no accent.
class DesktopAppearance final : public Appearance {
    Q_OBJECT
public:
    DesktopAppearance();
    bool isDark() const override;
    std::optional<QColor> accentColor() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchApplication() const;
    mutable bool watching_ = false;
};

// A fixed appearance that only changes when told to (tests, launch arguments).
class SettableAppearance final : public Appearance {
    Q_OBJECT
public:
    explicit SettableAppearance(bool dark = false, std::optional<QColor> accent = std::nullopt);
    bool isDark() const override { return dark_; }
    std::optional<QColor> accentColor() const override { return accent_; }

    void setDark(bool dark);
    void setAccentColor(std::optional<QColor> accent);

private:
    bool dark_;
    std::optional<QColor> accent_;
};

// The process's appearance backend; the desktop one until another is installed.
std::shared_ptr<Appearance> currentAppearance();
// Installs the backend (start-up, or a test); nullptr restores the desktop one.
// Emits `appearanceChanges()->changed()`.
void installAppearance(std::shared_ptr<Appearance> backend);

// One object to watch for every appearance change: the installed backend's own
// changes and a change of backend. Lives on the main thread.
class AppearanceChanges final : public QObject {
    Q_OBJECT
signals:
    void changed();
};
AppearanceChanges* appearanceChanges();

}  // namespace brevanto::appearance
