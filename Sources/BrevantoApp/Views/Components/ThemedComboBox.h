#pragma once
// The pop-up picker of every view, drawn in the theme's look rather than the
// desktop style's. Closed, it is a rounded face in the faint quaternary fill
// with the current entry in the theme's font (the row label's by default)
// and primary colour (the placeholder, dimmed, when none is current) and a
// small up-and-down chevron at the trailing edge; an accent focus ring shows
// around it for focus from the keyboard. Open, its list floats on the
// theme's card surface with a hairline edge and rounded corners, as wide as
// its widest entry (on the screen): each entry in the same font, after a
// column that holds the check mark at the current one, and one entry at a
// time, the one the pointer moves onto or the arrow keys reach, on an
// accent-filled row in white. A list taller than the screen scrolls under
// strips of the same surface with a chevron at its ends.
//
// Like a pop-up button it is as wide as its longest entry (or placeholder),
// following the entries as they change, and cuts the entry shown with an
// ellipsis only when its row gives it less room than that (its least width
// holds a few letters).
//
// Closed, its list has no current entry, so assistive technologies hear of
// the focus on the picker alone, not on an entry of the hidden list too.
//
// Everything else is QComboBox's own: the entries and their data and
// colours, the keys, the popup's behaviour, accessibility, and the signals;
// in particular activated(index) arrives once for each pick by the user
// (also of the entry already current) and never for setCurrentIndex().
#include <QComboBox>

namespace brevanto {

class ThemedComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 7;
    static constexpr int ringMargin = 2;
    static constexpr int faceHeight = 24;
    static constexpr int horizontalPadding = 10;
    static constexpr int chevronSide = 14;
    static constexpr double popupRadius = 8;
    static constexpr int popupPadding = 4;

    // In the row-label font.
    explicit ThemedComboBox(QWidget* parent = nullptr);
    ThemedComboBox(const QFont& font, QWidget* parent = nullptr);

    // The face inside the focus ring's margin, and the chevron's square on it.
    QRectF faceRect() const;
    QRectF chevronRect() const;
    // Where the current entry is written on the face, and the entry (or the
    // placeholder) as written there at the present width.
    QRectF textRect() const;
    QString shownText() const;
    // The window the list opens in (it exists, hidden, while closed).
    QWidget* popupWindow() const;

    void showPopup() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stylePopup();

};

}  // namespace brevanto
