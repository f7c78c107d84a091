#pragma once
// Tells its owner whether the window it sits in can be seen at all: any part
// of it on screen counts as seen; minimised, ordered out, fully covered or on
// another workspace (as far as the window services can tell) as hidden. It
// reports when it comes into a window, and then each time the window
// services say the window's occlusion may have changed — but only a change,
// once per value. Gone (the window content torn down) it reports "seen" once
// more, so the flag it feeds returns to its resting value.
//
// The main window's content places one and writes what it reports into the
// engine's mainWindowVisible. Invisible, no room, no input.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "Platform/WindowServices.h"

#include <QWindow>

namespace brevanto {

class WindowVisibilityObserver : public QWidget {
    Q_OBJECT
public:
    using OnChange = std::function<void(bool visible)>;

    explicit WindowVisibilityObserver(OnChange onChange, QWidget* parent = nullptr);
    ~WindowVisibilityObserver() override;

    void setOnChange(OnChange onChange) { onChange_ = std::move(onChange); }
    // The window it watches now; none while it is in none.
    QWindow* observedWindow() const { return window_; }
    // What it last reported; none before the first report.
    std::optional<bool> lastReported() const { return reported_; }

protected:
    bool event(QEvent* event) override;

private:
    // The move into (or out of) a window: the old registration goes, the
    // visibility is reported and the new window is watched.
    void movedToWindow();
    void report();

    OnChange onChange_;
    QPointer<QWindow> window_;
    std::shared_ptr<WindowServices> services_;
    std::optional<WindowServices::OcclusionObserver> observation_;
    std::optional<bool> reported_;
};

}  // namespace brevanto
