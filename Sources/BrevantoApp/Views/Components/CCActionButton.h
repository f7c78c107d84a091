#pragma once
// A push button that is either the desktop's ordinary button or, when
// prominent, a filled button in the current accent colour with white text
// (the bordered-prominent look of the main action of a banner or section).
// Its text is plain: an ampersand shows as itself, never as a shortcut mark.
#include <QPushButton>

namespace brevanto {

class CCActionButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 6;
    static constexpr int horizontalPadding = 12;
    static constexpr int minimumHeight = 24;

    CCActionButton(const QString& text, bool prominent, QWidget* parent = nullptr);

    // Shows `text` as it is.
    void setPlainText(const QString& text);
    void setProminent(bool prominent);
    bool isProminent() const { return prominent_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool prominent_;
};

}  // namespace brevanto
