#pragma once
// The application's item in the desktop's status area: a fan glyph that
// spins at a speed and in a colour that follow the fans, the live readout
// beside it (on the floating strip; in a tray's tool tip), and a popover with
// the panel on a click. It renders the label states the engine's label model
// publishes and hands the panel a bridge to open the main window and close
// itself. The application makes one per process; `attach` builds it once.
//
// Every step does nothing when nothing changed: no relayout while the text
// stays, no new spin while the tier stays, no fade while the colour stays, and
// no frames at all while the glyph rests. Frames come from a timer at the
// presenter's rate (a tray takes few) only while the glyph turns or fades.
#include <QObject>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "BrevantoApp/Views/SceneEnvironment.h"
#include "BrevantoApp/Views/StatusItem/PanelContent.h"
#include "BrevantoApp/Views/StatusItem/StatusGlyphMotion.h"
#include "BrevantoApp/Views/StatusItem/StatusPopover.h"
#include "Platform/StatusPresenter.h"

class QMenu;

namespace brevanto {

class StatusItemController final : public QObject {
    Q_OBJECT
public:
    // A tray's glyph turns at this share of the true speed: a few frames a
    // second cannot show the faster tiers without seeming to turn backwards.
    static constexpr double trayTurnScale = 0.25;
    // Tray frames: the glyph repeats every 120°, drawn in steps of 15°.
    static constexpr int trayFramesPerTurn = 8;
    // An activation this soon after the popover closed is the click that closed it.
    static constexpr double reopenGuardSeconds = 0.3;

    explicit StatusItemController(QObject* parent = nullptr);
    ~StatusItemController() override;

    // Builds the item once; later calls do nothing, and the first
    // open-main-window action stays the one the panel's bridge uses.
    void attach(const SceneEnvironment& environment, std::function<void()> openMainWindow);
    // Opens the popover with a fresh panel, or closes it.
    void togglePopover();
    // The panel the popover shows; the hero readout until another is set.
    void setPanelContentFactory(PanelContentFactory factory) { panelFactory_ = std::move(factory); }
    // Shown on a secondary click on the item; not owned.
    void setContextMenu(QMenu* menu);

    // ---- read back (tests, screenshots) --------------------------------------------
    bool isAttached() const { return attached_; }
    statusbar::StatusPresenter* presenter() const { return presenter_.get(); }
    StatusPopover* popover() const { return popover_; }
    const std::optional<MenuBarLabelState>& lastState() const { return lastState_; }
    // The readout as laid out, and whether it shows at all.
    const QString& labelText() const { return labelText_; }
    bool isLabelHidden() const { return labelText_.isEmpty(); }
    int itemLength() const { return itemLength_; }
    int layoutCount() const { return layoutCount_; }
    const QString& accessibilityLabel() const { return accessibilityLabel_; }
    std::optional<int> spinningTier() const { return spinningTier_; }
    // The tier whose tint the glyph carries (0: none).
    int tintTier() const { return tintTier_; }
    const StatusGlyphMotion& motion() const { return motion_; }
    bool isTicking() const { return ticker_.isActive(); }
    // Pictures handed to the presenter so far.
    int framesSent() const { return framesSent_; }
    // One frame now (the timer's; tests call it after moving the animation clock).
    void tick() { frame(false); }

private:
    void apply(const MenuBarLabelState& state, bool force);
    void layout(const QString& text);
    void applySpin(int tier);
    void applyTint(int tier);
    void popoverDidClose();
    // Draws for the presenter showing now; `force` redraws an unchanged picture.
    void frame(bool force);
    void updateTicker();

    bool attached_ = false;
    SceneEnvironment environment_;
    std::function<void()> openMainWindow_;
    PanelContentFactory panelFactory_ = makeHeroReadoutPanel;
    std::unique_ptr<statusbar::StatusPresenter> presenter_;
    QPointer<StatusPopover> popover_;
    QPointer<QMenu> menu_;
    std::optional<Instant> lastPopoverClose_;

    std::optional<MenuBarLabelState> lastState_;
    QString labelText_;
    int itemLength_ = 0;
    int layoutCount_ = 0;
    QString accessibilityLabel_;
    std::optional<int> spinningTier_;
    int tintTier_ = 0;
    StatusGlyphMotion motion_;

    QTimer ticker_;
    int framesSent_ = 0;
    // The tray's own angle (radians, clockwise) and when it last moved.
    double trayAngle_ = 0;
    std::optional<Instant> lastTrayFrame_;
    // What the presenter shows now, so an unchanged picture is not sent again.
    struct Shown {
        statusbar::StatusPresenter::Kind kind;
        int frameIndex;  // tray: the 15° step; strip: the angle in thousandths of a radian
        QRgb color;
        QString text;
        bool dark;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> shown_;
    // Tray icons drawn so far, by step and colour; a fade's colours pass through once.
    static constexpr std::size_t maxCachedTrayIcons = 64;
    std::map<std::pair<int, QRgb>, QIcon> trayIcons_;
};

}  // namespace brevanto
