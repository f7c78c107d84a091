#pragma once
// Keeps the application's own windows above ordinary windows and on every
// workspace. A window places one, invisibly, anywhere in its content; each
// time the configurator comes on screen in a window it sets that window's
// level to floating and adds "can join all workspaces" and "full-screen
// auxiliary" to the window's collection behaviour, keeping every other bit
// and every other window flag. Taken out of a window it changes nothing
// there. What the desktop cannot do is logged once by the window services.
#include <QWidget>

#include "Platform/WindowServices.h"

namespace brevanto {

class FloatingWindowConfigurator : public QWidget {
    Q_OBJECT
public:
    static constexpr WindowCollectionBehavior::Bits addedBehavior =
        WindowCollectionBehavior::canJoinAllSpaces | WindowCollectionBehavior::fullScreenAuxiliary;

    explicit FloatingWindowConfigurator(QWidget* parent = nullptr);

    // Sets the level and adds the behaviour on `window` (a top-level widget).
    static void configure(QWidget* window);

protected:
    bool event(QEvent* event) override;
};

}  // namespace brevanto
