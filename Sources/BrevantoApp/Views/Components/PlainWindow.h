#pragma once
// A top-level window that holds one view and nothing else (the Settings
// window, the Panel Preview). Assistive technologies meet it as a window
// named by its title, as they meet the main window and the dialogs, so a
// screen reader announces it as it opens and takes the keyboard; a bare
// widget made a window would read as an unnamed filler.
#include <QWidget>

namespace brevanto {

class PlainWindow : public QWidget {
    Q_OBJECT
public:
    explicit PlainWindow(QWidget* parent = nullptr);
};

}  // namespace brevanto
