#pragma once
// The status item where the desktop has no tray: a small floating strip at
// the top-right of the screen that shows the application's readout picture.
// It stays above other windows, takes no focus and never activates the
// application. A primary click reports `activated()`, a secondary click opens
// the context menu. Without a compositor a translucent window would show black
// corners, so the strip is opaque and rounded by a mask.
//
// Assistive technologies read it by the readout's spoken text and describe it
// by the tool tip's text, both worked out when they ask: the readout changes
// with the temperatures, so no change of it is announced.
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "Platform/StatusPresenter.h"

namespace brevanto {

class StripWidget final : public QWidget {
    Q_OBJECT
public:
    StripWidget();

    void setReadout(const QPixmap& readout);
    const QPixmap& readout() const { return readout_; }
    void setContextMenu(QMenu* menu) { menu_ = menu; }
    // What assistive technologies read as its name and description.
    void setSpokenName(const QString& name) { spokenName_ = name; }
    const QString& spokenName() const { return spokenName_; }
    void setSpokenDescription(const QString& text) { spokenDescription_ = text; }
    const QString& spokenDescription() const { return spokenDescription_; }
    // Top-right of the available screen area, `margin` pixels in.
    void place();

    static constexpr int margin = 8;
    static constexpr int cornerRadius = 7;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap readout_;
    QPointer<QMenu> menu_;
    QString spokenName_;
    QString spokenDescription_;
};

class StripPresenter final : public statusbar::StatusPresenter {
    Q_OBJECT
public:
    StripPresenter();
    ~StripPresenter() override;

    Kind kind() const override { return Kind::strip; }
    int maxFramesPerSecond() const override { return 20; }
    void show() override;
    void hide();
    void setIcon(const QIcon&) override {}
    void setReadout(const QPixmap& readout) override;
    void setToolTip(const QString& text) override;
    void setAccessibleName(const QString& name) override;
    void setContextMenu(QMenu* menu) override;
    QRect anchor() const override;

    StripWidget& widget() { return *widget_; }

private:
    QPointer<StripWidget> widget_;
};

}  // namespace brevanto
