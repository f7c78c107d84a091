/*
 * Shows, for the helper state, the one button or row that moves it on, and hides itself once
 * connected. The constructor lays out install, approve and the connecting row side by side, ties
 * each press to its action, and has every state change only schedule pendingRefresh_, which calls
 * reload(); refresh() runs it at once. reload() picks what is visible and keeps
 * hiddenWhileConnected_ and wasOnScreen_ so it undoes only a hide of its own.
 */
#include "BrevantoApp/Views/Components/HelperStateActionView.h"

#include <QHBoxLayout>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCActivityIndicator.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {

// Wraps the engine in EngineHelperStateActions so both constructors build the view the same way.
HelperStateActionView::HelperStateActionView(BrevantoEngine& engine, bool prominent, bool showsConnectingCaption,
                                             QWidget* parent)
    : HelperStateActionView(std::make_shared<EngineHelperStateActions>(engine), prominent, showsConnectingCaption,
                            parent) {}

HelperStateActionView::HelperStateActionView(std::shared_ptr<HelperStateActions> actions, bool prominent,
                                             bool showsConnectingCaption, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), pendingRefresh_(this, [this] { reload(); }) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    install_ = new CCActionButton(tr("Install fan-control helper"), prominent, this);
    approve_ = new CCActionButton(tr("Approve in System Settings"), prominent, this);
    layout->addWidget(install_);
    layout->addWidget(approve_);

    connecting_ = new QWidget(this);
    auto* row = new QHBoxLayout(connecting_);
    row->setContentsMargins(0, 0, 0, 0);
    // The spacing follows the caption: 8 between the parts with it, 10 without.
    row->setSpacing(showsConnectingCaption ? spacingWithCaption : spacingWithoutCaption);
    progress_ = new CCActivityIndicator(connecting_);
    row->addWidget(progress_, 0, Qt::AlignVCenter);
    if (showsConnectingCaption) {
        caption_ = new ThemedLabel(tr("Connecting\u2026"), Theme::captionRole(), SystemColor::secondary(), connecting_);
        row->addWidget(caption_, 0, Qt::AlignVCenter);
        // The stretch after the caption pushes Refresh to the row's far end; without a caption
        // Refresh stays next to the spinner.
        row->addStretch(1);
    }
    refresh_ = new CCActionButton(tr("Refresh"), false, connecting_);
    row->addWidget(refresh_, 0, Qt::AlignVCenter);
    layout->addWidget(connecting_);

    // Only the user's presses act; showing a state never calls anything.
    connect(install_, &QPushButton::clicked, this, [this] { actions_->installHelper(); });
    connect(approve_, &QPushButton::clicked, this, [this] { actions_->openHelperApproval(); });
    connect(refresh_, &QPushButton::clicked, this, [this] { actions_->refreshHelperState(); });
    actions_->onHelperStateChange(this, [this] { pendingRefresh_.schedule(); });
    // Runs only after every part exists, since reload() sets the visibility of each.
    refresh();
}

void HelperStateActionView::refresh() { pendingRefresh_.run(); }

void HelperStateActionView::reload() {
    using Kind = SMCDriverActor::HelperState::Kind;
    const Kind kind = actions_->helperState().kind();
    // Each kind but connected shows exactly one of the three parts.
    install_->setVisible(kind == Kind::notRegistered || kind == Kind::unavailable);
    approve_->setVisible(kind == Kind::requiresApproval);
    connecting_->setVisible(kind == Kind::enabled);
    // Connected: nothing to offer, and no room taken in the page's layout.
    // The view shows itself again only when it was the one that hid itself,
    // and a window only when it was on screen then.
    if (kind == Kind::connected) {
        // A view hidden explicitly, but not by reload(), was hidden by its owner; it stays as the
        // owner left it and is not shown again later.
        const bool hiddenByOwner = testAttribute(Qt::WA_WState_ExplicitShowHide) && isHidden();
        if (!hiddenWhileConnected_ && !hiddenByOwner) {
            hiddenWhileConnected_ = true;
            wasOnScreen_ = isVisible();
            hide();
        }
    } else if (hiddenWhileConnected_) {
        hiddenWhileConnected_ = false;
        if (!isWindow() || wasOnScreen_) show();
    }
}

}  // namespace brevanto
