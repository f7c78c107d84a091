#pragma once
// One entry of the engine's device-sensor list: a tinted symbol chip, the
// sensor's name, its temperature as a bare number (coloured by heat from
// 72 °C) and, when the row can be tapped, a chevron. A tap asks the caller to
// expand or collapse the row; the caller keeps which rows are expanded and
// tells the row with setExpanded(). An expanded row shows below it a small
// graph of the sensor's recent history with its lowest and highest value.
//
// The caller passes the reading as it last read it (setReading()); the row
// itself reads the display unit and precision and, only while expanded, the
// sensor's history. It writes nothing to the engine. A reading with no value
// (or one that is not a finite number) shows "—" and is spoken as
// "no reading", and its graph stands still: the history is past readings, not
// a live one.
//
// For assistive technologies the row is one element, named "<name>, <value>"
// with the degree sign and unit, read when asked (it changes with the reading,
// so no change of it is announced); a tappable row is a button whose
// description says what a press does, and it wears the focus ring while it
// has the focus.
#include <QString>
#include <QWidget>

#include <functional>
#include <span>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoShared/DeviceSensorMap.h"

namespace brevanto {

class MiniGraph;
class RevealBox;
class SensorIconChip;
class ShrinkingLabel;
class ThemedLabel;

// The disclosure chevron: pointing right, turned down by a quarter turn while
// expanded; its turn and its opacity move on the snappy spring.
class DisclosureChevron : public QWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;
    explicit DisclosureChevron(QWidget* parent = nullptr);
    // Turns to `degrees` and fades to `opacity` (animated unless `animated` is false).
    void setState(double degrees, double opacity, bool animated = true);
    double angle() const;
    double opacity() const;
    // What the opacity draws: the faint symbol colour at the rest opacity,
    // the primary colour at the active opacity, and between them in between.
    // At rest the faint colour itself, not a fainter one faded, so that the
    // chevron still stands out 3:1 from the glass.
    QColor ink() const;
    bool isAnimating() const;
    void tick() { ticker_.tick(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::AnimatedValue angle_;
    Theme::AnimatedValue opacity_;
    Theme::FrameTicker ticker_;
};

class DeviceSensorRow : public QWidget {
    Q_OBJECT
public:
    using TapAction = std::function<void()>;

    // From this temperature (°C, whatever the display unit) the value is
    // drawn in the heat text colour.
    static constexpr double heatThreshold = 72;
    static constexpr int valueSpacing = 10;
    static constexpr int columnSpacing = 6;
    static constexpr int graphSpacing = 3;
    static constexpr int graphHeight = 36;
    static constexpr double cornerRadius = 7;
    static constexpr double chevronRestOpacity = 0.35;
    static constexpr double chevronActiveOpacity = 0.8;

    enum class ValueRole { none, primary, heat };

    // What the row shows.
    struct Presentation {
        QString name;
        QString valueText;  // the bare number, or "—"
        ValueRole valueRole = ValueRole::none;
        Theme::AdaptiveColor valueColor;
        bool showsChevron = false;
        double chevronDegrees = 0;  // 0 pointing right, 90 pointing down
        double chevronOpacity = chevronRestOpacity;
        bool showsGraph = false;
        QColor graphTint;
        bool showsRange = false;  // the min/max line under the graph
        QString minText;
        QString maxText;
        bool isButton = false;
        QString accessibilityLabel;
        QString accessibilityHint;
        bool operator==(const Presentation&) const = default;
    };

    // The pure step. `history` is read only while expanded (pass it empty otherwise).
    static Presentation present(const DeviceSensorReading& reading, bool isExpanded, bool tappable, bool hovering,
                                bool fahrenheit, bool precise, std::span<const double> history);

    // Over the engine, which must outlive the row. Without `onTap` the row is
    // plain: no chevron, no hover, no button.
    DeviceSensorRow(BrevantoEngine& engine, DeviceSensorReading reading, bool isExpanded, TapAction onTap = {},
                    QWidget* parent = nullptr);

    // The reading as the caller last read it.
    void setReading(DeviceSensorReading reading);
    const DeviceSensorReading& reading() const { return reading_; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    bool isTappable() const { return static_cast<bool>(onTap_); }
    bool isHovering() const { return hovering_; }
    const Presentation& presentation() const { return presentation_; }
    // Reads the engine now and shows the result (the engine's changes arrive
    // here once per event-loop turn).
    void refresh();

    // The parts, for the pages that lay rows out and for tests.
    SensorIconChip* chip() const { return chip_; }
    ShrinkingLabel* nameLabel() const { return name_; }
    ThemedLabel* valueLabel() const { return value_; }
    DisclosureChevron* chevron() const { return chevron_; }
    RevealBox* graphBox() const { return graphBox_; }
    // The graph while expanded (and while it fades out); none otherwise.
    MiniGraph* graph() const { return graph_; }
    ShrinkingLabel* minLabel() const { return min_; }
    ShrinkingLabel* maxLabel() const { return max_; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reload();
    void apply(bool animated);
    void makeGraph();
    void dropGraph();
    void tap();

    BrevantoEngine& engine_;
    DeviceSensorReading reading_;
    bool expanded_;
    TapAction onTap_;
    bool hovering_ = false;
    bool pressed_ = false;
    CoalescedRefresh refresh_;
    Presentation presentation_;
    QString toldHint_;  // the hint assistive technologies last heard of
    std::vector<double> history_;

    SensorIconChip* chip_ = nullptr;
    ShrinkingLabel* name_ = nullptr;
    ThemedLabel* value_ = nullptr;
    DisclosureChevron* chevron_ = nullptr;
    QWidget* graphPanel_ = nullptr;
    RevealBox* graphBox_ = nullptr;
    MiniGraph* graph_ = nullptr;
    ShrinkingLabel* min_ = nullptr;
    ShrinkingLabel* max_ = nullptr;
    QWidget* rangeRow_ = nullptr;
};

}  // namespace brevanto
