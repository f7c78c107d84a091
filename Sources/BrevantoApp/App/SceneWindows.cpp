#include "BrevantoApp/App/SceneWindows.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto {

MainWindow::MainWindow(QWidget* content) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Titled by its content (the page shown) once the content names itself.
    setWindowTitle(content->windowTitle().isEmpty() ? QStringLiteral("Brevanto") : content->windowTitle());
    connect(content, &QWidget::windowTitleChanged, this, [this](const QString& title) {
        setWindowTitle(title.isEmpty() ? QStringLiteral("Brevanto") : title);
    });
    setObjectName(QStringLiteral("main"));
    // Many things move at once on the Dashboard: one paint a frame for all of them.
    Theme::paceWithFrameClock(this);
    content->setMinimumSize(minimumContentSize);
    setCentralWidget(content);
    // The default size, within the screen's free area (the window manager adds
    // a title bar of about 30 points), centred on it.
    QSize size = defaultSize;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size() - QSize(0, 40));
        QRect frame(QPoint(), size);
        frame.moveCenter(available.center());
        move(frame.topLeft());
    }
    resize(size);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    emit contentFirstShown();
}

}  // namespace brevanto
