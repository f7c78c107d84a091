#pragma once
// One application of the Dashboard's heat sources: its icon (or a CPU chip),
// its name, its share of CPU time as a percentage and as a thin bar, and a
// "Quit" button while the pointer is over the row (or the keyboard is in it)
// when the process is an ordinary running application.
//
// Quit asks the application to quit the ordinary way, through the workspace,
// and only when the process still belongs to an application of the row's name
// (a process id may have been reused since the sample); it never forces.
//
// Names come from the process table and are shown as plain text. For
// assistive technologies the row is one element, "<name>, <percent>" (read
// when asked, never announced as the share changes), with the Quit button
// inside it while shown. Reached with Tab, the row wears the
// focus ring around it, in a little room kept at its sides for the ring.
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "BrevantoApp/Engine/HeatAttributionSampler.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "Platform/Workspace.h"

class QLabel;

namespace brevanto {

class DashboardLinkButton;
class SensorIconChip;
class ShrinkingLabel;
class ThemedLabel;

// The 3-point bar of a share: a faint track and a fill as wide as the share
// (clamped to 0...1), moving to a new share on the smooth spring.
class HeatShareBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 3;
    static constexpr double trackOpacity = 0.14;
    static constexpr double fillOpacity = 0.72;
    static constexpr int framesPerSecond = 60;

    explicit HeatShareBar(QWidget* parent = nullptr);
    // The first share is shown at once; later ones animate.
    void setFraction(double fraction);
    double target() const { return fraction_.target(); }
    // The fraction drawn now.
    double shownFraction() const;
    bool isAnimating() const;
    void tick() { ticker_.tick(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::AnimatedValue fraction_;
    bool hasValue_ = false;
    Theme::FrameTicker ticker_;
};

class HeatSourceRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconFrame = 26;
    static constexpr int iconSide = 17;
    static constexpr int spacing = 10;
    static constexpr int verticalPadding = 8;
    static constexpr int columnSpacing = 4;
    static constexpr int nameSpacing = 6;
    static constexpr int minimumGap = 8;
    // Room at either side for the focus ring and a gap inside it.
    static constexpr int ringRoom = 4;

    // What the row shows.
    struct Presentation {
        QString name;
        QString percentText;
        double barFraction = 0;  // the share, clamped to 0...1
        bool showsAppIcon = false;
        bool showsQuit = false;
        QString quitAccessibleName;
        QString accessibilityLabel;
        bool operator==(const Presentation&) const = default;
    };

    // The share as a whole percentage, rounded half away from zero, not
    // clamped ("13%" for 0.125); "—" for a share that is not a number.
    static QString percentText(double share);
    // Whether `app` is the application the row names: its localized name, its
    // bundle's name without the extension, or its executable's name equals
    // the row's name, ignoring letter case (canonically equivalent texts are
    // equal); never a prefix or a part.
    static bool isSameApp(const std::string& name, const workspace::RunningApplication& app);
    // The pure step: `app` is the running application of the source's process
    // (none when there is none), `hasIcon` whether it has an icon.
    static Presentation present(const HeatSource& source, bool hovering,
                                const std::optional<workspace::RunningApplication>& app, bool hasIcon);
    // The Quit action: asks the application of the source's process to quit
    // politely when it is the same application; true when asked.
    static bool quit(const HeatSource& source, workspace::Workspace& workspace);

    explicit HeatSourceRow(HeatSource source,
                           std::shared_ptr<workspace::Workspace> workspace = workspace::sharedWorkspace(),
                           QWidget* parent = nullptr);

    // A new sample of the same application.
    void setSource(HeatSource source);
    const HeatSource& source() const { return source_; }
    const Presentation& presentation() const { return presentation_; }
    bool isHovering() const { return hovering_; }
    // Looks the process up again and shows the result now.
    void refresh();

    // The parts, for tests.
    QLabel* appIcon() const { return appIcon_; }
    SensorIconChip* chip() const { return chip_; }
    ShrinkingLabel* nameLabel() const { return name_; }
    ThemedLabel* percentLabel() const { return percent_; }
    DashboardLinkButton* quitButton() const { return quit_; }
    HeatShareBar* shareBar() const { return bar_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    void apply();

    HeatSource source_;
    std::shared_ptr<workspace::Workspace> workspace_;
    bool hovering_ = false;
    Presentation presentation_;
    std::int64_t iconPid_ = 0;  // whose icon the image shows

    QLabel* appIcon_;
    SensorIconChip* chip_;
    ShrinkingLabel* name_;
    DashboardLinkButton* quit_;
    ThemedLabel* percent_;
    HeatShareBar* bar_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
