#pragma once
// Our stand-in for an item in the system status bar. The application draws
// the item itself (a square icon for a tray, a readout for a strip of its
// own) and hands the pictures to a presenter, which shows them wherever this
// desktop keeps such items and reports a click.
//
// Presenters differ in what they can show and how often: a tray shows a square
// icon and a tool tip and takes a few frames a second (each frame travels to
// the panel); a strip shows the whole readout and redraws freely. The
// application asks `kind()` and `maxFramesPerSecond()` and draws only what the
// current presenter shows; `presenterChanged()` tells it when that changes.
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

namespace brevanto::statusbar {

class StatusPresenter : public QObject {
    Q_OBJECT
public:
    enum class Kind { tray, strip };

    virtual Kind kind() const = 0;
    virtual int maxFramesPerSecond() const = 0;

    virtual void show() = 0;
    // A square icon (tray).
    virtual void setIcon(const QIcon& icon) = 0;
    // The whole readout, drawn at the device pixel ratio it carries (strip).
    virtual void setReadout(const QPixmap& readout) = 0;
    // Plain text; shown as the text it is.
    virtual void setToolTip(const QString& text) = 0;
    // What assistive technologies announce for the item.
    virtual void setAccessibleName(const QString& name) = 0;
    // Shown on a secondary click; not owned.
    virtual void setContextMenu(QMenu* menu) = 0;
    // The screen rectangle a popover hangs from.
    virtual QRect anchor() const = 0;

signals:
    // A primary click (or the panel's activation request).
    void activated();
    // The presenter now showing changed: draw again for the new kind.
    void presenterChanged();
};

using Factory = std::function<std::unique_ptr<StatusPresenter>()>;

// A new status item from the installed factory; none while nothing is installed.
std::unique_ptr<StatusPresenter> makeStatusItem();
// Installs the factory (start-up, or a test); an empty one removes it.
void installFactory(Factory factory);
// How many status items were made by this process (one per application).
int statusItemsMade();

}  // namespace brevanto::statusbar
