#pragma once
// A search field drawn in the theme's style: the face of every text field
// (ThemedField) with a magnifier at the leading end, the prompt as its
// placeholder, text in the theme's body font, and a clear button at the
// trailing end while there is text. Typing, the clear button and Escape (on a
// field with text) all report through textEdited(), as a user's edits; a
// text set by the program does not. The text is plain.
#include <QLineEdit>

namespace brevanto {

class AccessibleButton;

class SearchField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int height = 28;
    static constexpr int glyphSize = 14;
    static constexpr int inset = 8;
    static constexpr int clearSize = 16;

    // The prompt is the placeholder and the field's accessible name.
    explicit SearchField(const QString& prompt, QWidget* parent = nullptr);

    AccessibleButton* clearButton() const { return clear_; }

    // Its preferred width, or what the prompt needs if more; no narrower than
    // the prompt needs to show whole.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearAsEdit();
    // The width that shows the prompt whole between the magnifier and the clear button.
    int promptWidth() const;

    AccessibleButton* clear_;
};

}  // namespace brevanto
