#pragma once
// The space bar as a desktop delivers it to the window that has the keyboard:
// straight from the X server (a spontaneous event with the server's time
// stamp), or as Qt's bridge to a screen reader hands it on once a reader
// listens (a copy the bridge sends afterwards, with time stamp 0). Both keep
// the key's scan code.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

#include "Support/RuntimeTestSupport.h"

namespace brevanto::test {

enum class KeyPath { xServer, screenReaderBridge };

// A press or release of Space, marked as a repeat or not, at the X server's
// time `time` (which the bridge's copy does not carry).
inline void deliverSpace(QWidget& window, QEvent::Type type, bool repeat, quint64 time,
                         KeyPath path = KeyPath::xServer) {
    constexpr quint32 spaceScanCode = 65;
    constexpr quint32 spaceKeySym = 0x20;
    QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, spaceScanCode, spaceKeySym, 0, QStringLiteral(" "), repeat);
    if (path == KeyPath::xServer) {
        event.setTimestamp(time);
        QSpontaneKeyEvent::setSpontaneous(&event);
    }
    QCoreApplication::sendEvent(window.windowHandle(), &event);
    pumpBriefly(2);
}

}  // namespace brevanto::test
