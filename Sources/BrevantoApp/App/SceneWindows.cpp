#include "BrevantoApp/App/SceneWindows.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"

namespace brevanto {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setAccessibleName(title);
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = Theme::isDark(this);
    painter.fillRect(rect(), Theme::cardBackground().resolve(dark));
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(Theme::dialogTitle());
    painter.setPen(SystemColor::secondary().resolve(dark));
    painter.drawText(rect(), Qt::AlignCenter, title_);
}

QWidget* makePlaceholderPage(MainViewSection section, QWidget* parent) {
    return new PlaceholderPage(QString::fromUtf8(section.rawValue().data(), static_cast<qsizetype>(section.rawValue().size())), parent);
}

SectionPagesView::SectionPagesView(SceneEnvironment environment, PageFactories pages, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), pages_(std::move(pages)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (environment_.selectedSection) {
        connect(environment_.selectedSection, &SelectedSection::changed, this, [this] {
            if (environment_.selectedSection) showSection(environment_.selectedSection->section());
        });
        shown_ = environment_.selectedSection->section();
    }
    showSection(shown_);
}

void SectionPagesView::showSection(MainViewSection section) {
    if (page_ && section == shown_) return;
    shown_ = section;
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    const auto factory = pages_.find(section);
    page_ = factory != pages_.end() && factory->second ? factory->second(environment_, this)
                                                       : makePlaceholderPage(section, this);
    layout()->addWidget(page_);
    page_->show();
}

MainWindow::MainWindow(QWidget* content) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Brevanto"));
    setObjectName(QStringLiteral("main"));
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
