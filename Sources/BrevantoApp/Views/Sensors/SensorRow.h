#pragma once
// One sensor of the Sensors page's full list: its class symbol, its name
// (truncated in the middle when long), a pin mark when pinned, and its value
// with its unit. Temperatures of 72 °C and more (whatever the display unit)
// draw the symbol and the value in the heat text colour.
//
// The row is one painted widget, so a list of hundreds stays cheap; it
// redraws only when what it shows changes. A context menu (pointer, or the
// Menu key or Shift+F10 while the row has focus) offers "Pin" or "Unpin";
// assistive technologies get the same as the row's action. The row asks its
// page to toggle the pin and changes nothing itself. Reached by any focus but
// a click, it wears the focus ring. Its name, "<name>, <value>[, pinned]",
// is read when asked: only a change of the pin is announced, never the value.
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoShared/SensorModels.h"

namespace brevanto {

class SensorRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double heatThreshold = 72;
    static constexpr int spacing = 8;
    static constexpr int verticalPadding = 8;
    static constexpr int sidePadding = 6;
    static constexpr int iconFrame = 16;
    static constexpr int minimumGap = 12;

    // What the row shows.
    struct Presentation {
        QString name;
        std::string symbol;
        QString valueText;
        bool pinned = false;
        bool hot = false;  // a temperature at or above the heat threshold
        Theme::AdaptiveColor iconColor;
        Theme::AdaptiveColor valueColor;
        QString accessibilityLabel;
        QString pinActionText;  // "Pin" or "Unpin"
        bool operator==(const Presentation&) const = default;
    };

    // The class symbol (temperatures by their category).
    static std::string_view icon(const SMCSensor& sensor);
    // The value with its unit; "—" for a value that is not a finite number,
    // and for a fan speed too large for a 64-bit integer.
    static QString valueText(const SMCSensor& sensor, bool fahrenheit, bool precise);
    // "<name>, <value>" and ", pinned" when pinned.
    static QString accessibilityLabelText(const QString& name, const QString& value, bool pinned);
    static Presentation present(const SMCSensor& sensor, bool pinned, bool fahrenheit, bool precise);

    explicit SensorRow(QWidget* parent = nullptr);

    // The sensor the row shows (its key is what a pin toggles) and how.
    void setSensor(std::string key, Presentation presentation);
    const std::string& sensorKey() const { return sensorKey_; }
    const Presentation& presentation() const { return presentation_; }
    // Shows the pin menu at `globalPos` (what a right click does).
    void openPinMenu(const QPoint& globalPos);
    // The name as drawn in the current width.
    QString shownName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose "Pin" or "Unpin".
    void pinToggleRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string sensorKey_;
    Presentation presentation_;
};

}  // namespace brevanto
