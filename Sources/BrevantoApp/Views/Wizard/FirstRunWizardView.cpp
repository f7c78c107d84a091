/*
 * The wizard sheet. The constructor builds a fixed frame once: backdrop, icon, page host, dots,
 * rule and footer. showStep then replaces only the page in the host and resets the footer. Each
 * page is built anew by buildPage, which clears the per-page part pointers; the body builders set
 * the parts their page has. refreshBody then fills those parts from the presenter, using the
 * engine's helper state, the notification flags and the login-item state. Helper changes arrive
 * through a scheduled refresh, and notification answers arrive from a coroutine guarded by a
 * QPointer. Every close passes through done(), which marks the first run complete.
 */
#include "BrevantoApp/Views/Wizard/FirstRunWizardView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "BrevantoApp/Engine/AlertsManager.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/PrimaryAction.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Wizard/GlassCapsuleButton.h"
#include "BrevantoApp/Views/Wizard/PageIndicator.h"
#include "BrevantoApp/Views/Wizard/PageTransitionHost.h"
#include "BrevantoApp/Views/Wizard/SymbolLabel.h"
#include "BrevantoApp/Views/Wizard/WizardIcon.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Concurrency/Tasks.h"
#include "Platform/Foundation/Log.h"

namespace brevanto {

namespace {

using Presenter = FirstRunWizardPresenter;

// A word-wrapping label centred horizontally and anchored to the top. The title, text, note, hint,
// thresholds and error labels all use it.
ThemedLabel* centredText(const QString& text, const QFont& font, Theme::AdaptiveColor color, QWidget* parent) {
    auto* label = new ThemedLabel(text, font, std::move(color), parent);
    label->wrapWords(QSizePolicy::Preferred, QSizePolicy::Minimum);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// Zero margins, so only the outer layouts' padding separates a column from the sheet.
QVBoxLayout* column(QWidget* body, int spacing) {
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Reads the setting on each call. Both the constructor and each accessibility change apply the
// current value.
bool reduceTransparency() { return accessibility::currentAccessibilitySettings()->reduceTransparency(); }

}  // namespace

// A null login-item service or notification centre passed explicitly falls back to the process's
// own, just like the default arguments.
FirstRunWizardView::FirstRunWizardView(BrevantoEngine& engine, std::shared_ptr<LoginItemService> loginItem,
                                       std::shared_ptr<UserNotificationCenter> notifications, QWidget* parent)
    : QDialog(parent),
      engine_(engine),
      loginItemService_(loginItem ? std::move(loginItem) : loginitem::backend()),
      notifications_(notifications ? std::move(notifications) : currentNotificationCenter()),
      bodyRefresh_(this, [this] { refreshBody(); }),
      backdrop_(new AmbientBackdrop(std::nullopt, 1.0, this)),
      content_(new QWidget(this)),
      icon_(new WizardIcon),
      host_(new PageTransitionHost),
      indicator_(new PageIndicator(int(Presenter::allSteps.size()))),
      back_(new GlassCapsuleButton(QStringLiteral("Back"))),
      skip_(new GlassCapsuleButton(QStringLiteral("Skip Setup"))),
      primary_(new CCActionButton(QString(), true)) {
    setWindowTitle(QStringLiteral("Brevanto Setup"));
    // The symbol and the dots repeat what the page says.
    hideFromAccessibility(icon_);
    hideFromAccessibility(indicator_);
    setFixedSize(sheetWidth, sheetHeight);
    setSizeGripEnabled(false);
    // A sheet does not inherit the window's settings: the scene and frost come from the engine.
    followEngineEnvironment(this, engine_);
    Theme::setBackdropForWindow(this, backdrop_);
    // Read before any page is built, so the login page's switch shows the real status on its first
    // arrival.
    loginItem_.enabled = Presenter::isEnabled(*loginItemService_);

    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* area = new QVBoxLayout;
    area->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);
    area->setSpacing(pageSpacing);
    area->addWidget(icon_, 0, Qt::AlignHCenter);
    area->addWidget(host_, 1);
    stack->addLayout(area, 1);

    stack->addWidget(indicator_, 0, Qt::AlignHCenter);
    stack->addSpacing(indicatorBottom);
    stack->addWidget(Theme::insetDivider());

    // The footer's margins and gaps are measured to the faces the user sees:
    // the primary button keeps room for its focus ring around its face, the
    // glass capsules draw theirs inside. The primary face takes the capsules'
    // height, so the buttons share one line and the footer keeps one height
    // on every page, the last (with the primary button alone) included.
    const int ring = CCActionButton::ringMargin;
    // The primary face matches the capsules' height, and the ring margin goes on both sides. For
    // example, a capsule hint of 30 and a ring of 3 give a 36-point button with a 30-point face.
    primary_->setFixedHeight(skip_->sizeHint().height() + 2 * ring);
    auto* footer = new QHBoxLayout;
    // The leading margin is the full padding because "Back" draws its ring inside. The other three
    // margins subtract the ring, because the primary's ring lies outside its face. Its face
    // therefore sits footerPadding from the rule, the trailing edge and the bottom.
    footer->setContentsMargins(footerPadding, footerPadding - ring, footerPadding - ring, footerPadding - ring);
    footer->setSpacing(0);
    footer->addWidget(back_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    footer->addWidget(skip_, 0, Qt::AlignVCenter);
    // The ring on the primary's leading side adds back what is subtracted here, so the faces stay
    // footerSpacing apart.
    footer->addSpacing(footerSpacing - ring);
    footer->addWidget(primary_, 0, Qt::AlignVCenter);
    stack->addLayout(footer);

    primary_->setDefault(true);
    // Return and Enter press the shown primary button whatever has the
    // focus, and a clicked body button that goes away hands the focus to it.
    PrimaryAction::install(*this, *primary_);
    connect(back_, &QPushButton::clicked, this, [this] { goBack(); });
    connect(skip_, &QPushButton::clicked, this, [this] { finishSetup(); });
    // Only done's footer finishes. On every other step the primary button moves one step on.
    connect(primary_, &QPushButton::clicked, this, [this] {
        if (Presenter::footer(step_).primaryFinishes) {
            finishSetup();
        } else {
            goForward();
        }
    });
    // Schedules the refresh rather than calling it. refreshBody itself ignores steps other than
    // the helper.
    engine_.helperState.onChange(this, [this] { bodyRefresh_.schedule(); });
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this,
            [this] { applyReduceTransparency(); });
    applyReduceTransparency();
    // The first page appears without animation, and at this point the sheet is not yet visible, so
    // showStep sets no focus.
    showStep(Step::welcome, false);
}

void FirstRunWizardView::applyReduceTransparency() {
    // paintEvent always fills the card colour, and the backdrop child paints over it only while
    // visible.
    backdrop_->setVisible(!reduceTransparency());
    update();
}

void FirstRunWizardView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    backdrop_->setGeometry(rect());
    content_->setGeometry(rect());
    // Keeps the backdrop beneath the content, which covers the same rectangle.
    backdrop_->lower();
}

void FirstRunWizardView::paintEvent(QPaintEvent*) {
    // Under Reduce Transparency the solid card colour stands in for the backdrop.
    QPainter painter(this);
    painter.fillRect(rect(), Theme::cardBackground().resolve(this));
}

bool FirstRunWizardView::isMoving() const { return host_->isMoving(); }

void FirstRunWizardView::tick() {
    host_->tick();
    indicator_->tick();
    icon_->tick();
}

void FirstRunWizardView::goBack() { showStep(Presenter::previous(step_), true); }

void FirstRunWizardView::goForward() { showStep(Presenter::next(step_), true); }

// accept() reaches done(), so skipping and finishing both end the first run.
void FirstRunWizardView::finishSetup() { accept(); }

void FirstRunWizardView::done(int result) {
    // Set before the base call, so the flag is already true when QDialog emits finished.
    engine_.hasCompletedFirstRunSetup.assign(true);
    QDialog::done(result);
}

void FirstRunWizardView::showStep(Step step, bool animated) {
    // Must come before buildPage. Its refreshBody switches on step_, and with the old step it
    // would fill the new parts with the previous page's content.
    step_ = step;
    icon_->setSymbol(Presenter::info(step).symbol, animated);
    indicator_->setCurrent(int(step), animated);
    host_->setPage(buildPage(step), animated);

    const auto footer = Presenter::footer(step);
    back_->setVisible(footer.showsBack);
    skip_->setVisible(footer.showsSkip);
    primary_->setPlainText(footer.primary);
    // Reasserted on each step so that only the primary button acts as default. The body buttons
    // are also built with autoDefault off.
    back_->setAutoDefault(false);
    skip_->setAutoDefault(false);
    primary_->setAutoDefault(true);
    primary_->setDefault(true);
    // Focus is only moved on a shown sheet. During construction the sheet is hidden and the call
    // is skipped.
    if (isVisible()) primary_->setFocus(Qt::OtherFocusReason);

    // The helper page asks afresh on every arrival.
    if (step == Step::helper) engine_.refreshHelperState();
}

QWidget* FirstRunWizardView::buildPage(Step step) {
    // The outgoing page is still alive while the new one is built, so these pointers would
    // otherwise still point at its widgets. Clearing them stops refreshBody and the accessors from
    // reaching the old page.
    status_ = nullptr;
    bodyButton_ = nullptr;
    note_ = nullptr;
    thresholds_ = nullptr;
    switch_ = nullptr;
    error_ = nullptr;

    auto* page = new QWidget;
    page->setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = column(page, pageSpacing);
    const auto info = Presenter::info(step);
    title_ = centredText(info.title, Theme::dialogTitle(), Theme::primary(), page);
    text_ = centredText(info.text, Theme::stateSubtitle(), SystemColor::secondary(), page);
    layout->addWidget(title_);
    layout->addWidget(text_);
    QWidget* body = nullptr;
    switch (step) {
    case Step::helper: body = buildHelperBody(); break;
    case Step::notifications: body = buildNotificationsBody(); break;
    case Step::loginItem: body = buildLoginItemBody(); break;
    case Step::welcome:
    case Step::done: break;
    }
    // Welcome and done have no body and show only the title and text.
    if (body != nullptr) {
        body->setParent(page);
        // Centred between stretches rather than by alignment: an aligned item
        // gets its width hint and its wrapped lines lose their height.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(0);
        row->addWidget(body, 1);
        row->addStretch(0);
        layout->addLayout(row);
    }
    layout->addStretch(1);
    // Fills the new parts from the current state before the host shows the page.
    refreshBody();
    return page;
}

QWidget* FirstRunWizardView::buildHelperBody() {
    auto* body = new QWidget;
    auto* layout = column(body, bodySpacing);
    status_ = new SymbolLabel(body);
    bodyButton_ = new CCActionButton(QString(), true, body);
    bodyButton_->setAutoDefault(false);
    note_ = centredText(QString(), Theme::captionRole(), SystemColor::secondary(), body);
    note_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_, 0, Qt::AlignHCenter);
    layout->addWidget(bodyButton_, 0, Qt::AlignHCenter);
    layout->addWidget(note_);
    connect(bodyButton_, &QPushButton::clicked, this, [this] {
        // The action is read from the helper state at click time. If the state has moved on to a
        // kind with no action, the click does nothing.
        const auto page = Presenter::helperPage(engine_.helperState());
        if (page.action == Presenter::HelperPage::Action::install) engine_.installHelper();
        if (page.action == Presenter::HelperPage::Action::approve) engine_.openHelperApproval();
    });
    return body;
}

QWidget* FirstRunWizardView::buildNotificationsBody() {
    auto* body = new QWidget;
    auto* layout = column(body, bodySpacing);
    bodyButton_ = new CCActionButton(Presenter::notificationsButton(), true, body);
    bodyButton_->setAutoDefault(false);
    status_ = new SymbolLabel(body);
    // Built with its text but hidden until a refusal. The thresholds line below it stays visible
    // on every answer.
    note_ = centredText(Presenter::notificationsHint(), Theme::captionRole(), SystemColor::secondary(), body);
    thresholds_ = centredText(Presenter::thresholdsLine(), Theme::captionRole(), SystemColor::secondary(), body);
    layout->addWidget(bodyButton_, 0, Qt::AlignHCenter);
    layout->addWidget(status_, 0, Qt::AlignHCenter);
    layout->addWidget(note_);
    layout->addWidget(thresholds_);
    connect(bodyButton_, &QPushButton::clicked, this, [this] { requestNotifications(); });
    return body;
}

QWidget* FirstRunWizardView::buildLoginItemBody() {
    auto* body = new QWidget;
    body->setMaximumWidth(loginColumnWidth);
    auto* layout = column(body, bodySpacing);
    switch_ = new ThemedSwitch(Presenter::loginItemSwitch(), body);
    switch_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    error_ = centredText(QString(), Theme::captionRole(), Theme::warningTextColor(), body);
    layout->addWidget(switch_, 0, Qt::AlignHCenter);
    layout->addWidget(error_);
    // Only the user's clicks write; the switch then shows what the service did.
    connect(switch_, &QCheckBox::clicked, this, [this](bool on) { setLoginItem(on); });
    return body;
}

void FirstRunWizardView::refreshBody() {
    switch (step_) {
    case Step::helper: {
        if (!status_) return;
        const auto page = Presenter::helperPage(engine_.helperState());
        status_->setContent(page.symbol, page.status, page.color, page.textColor);
        bodyButton_->setVisible(page.action != Presenter::HelperPage::Action::none);
        bodyButton_->setPlainText(page.actionTitle);
        // Only unavailable sets a reason and only requiresApproval sets a note, so at most one
        // line shows. A reason is drawn in the warning colour.
        const std::optional<QString> line = page.reason ? page.reason : page.note;
        note_->setText(line.value_or(QString()));
        note_->setColor(page.reason ? Theme::warningTextColor() : SystemColor::secondary());
        note_->setVisible(line.has_value());
        break;
    }
    case Step::notifications: {
        if (!status_) return;
        const auto page = Presenter::notificationsPage(notificationsRequested_, notificationsGranted_);
        bodyButton_->setVisible(page.showsButton);
        // The button and the status exclude each other: the button before the user asks, the
        // status afterwards.
        status_->setVisible(!page.showsButton);
        if (!page.showsButton) status_->setContent(page.symbol, page.status, page.color, page.textColor);
        note_->setVisible(page.showsHint);
        break;
    }
    case Step::loginItem: {
        if (!switch_) return;
        // After a failed change this shows the status the service reported, not the click.
        switch_->showState(loginItem_.enabled);
        error_->setText(loginItem_.error.value_or(QString()));
        error_->setVisible(loginItem_.error.has_value());
        break;
    }
    case Step::welcome:
    case Step::done: break;
    }
}

void FirstRunWizardView::requestNotifications() {
    // The refusal is recorded at once, so the page moves straight to its "not enabled" status and
    // hint.
    if (!AlertsManager::canUseNotificationCenter()) {
        // Not the application's own identity: the system is not asked.
        notificationsRequested_ = true;
        notificationsGranted_ = false;
        refreshBody();
        return;
    }
    // The centre is captured by shared pointer, so it stays alive across the await even if the
    // wizard goes away.
    spawn(this, [view = QPointer<FirstRunWizardView>(this), center = notifications_]() -> QCoro::Task<void> {
        NotificationAuthorizationOptions options;
        options.alert = true;
        options.sound = true;
        bool granted = false;
        try {
            auto asking = center->requestAuthorization(options);
            granted = co_await std::move(asking);
        } catch (const PlatformError& error) {
            // A request that fails counts as a refusal; the page shows no error,
            // so its details go to the log.
            Log::alerts().error("notification authorization request failed: %s", error.logDetails());
            granted = false;
        } catch (const std::exception& error) {
            Log::alerts().error("notification authorization request failed: %s", error.what());
            granted = false;
        }
        // The wizard may have closed while the system asked: the answer is dropped.
        if (!view) co_return;
        view->notificationsGranted_ = granted;
        view->notificationsRequested_ = true;
        view->refreshBody();
    });
}

void FirstRunWizardView::setLoginItem(bool enabled) {
    // Replaces the whole state, including clearing or setting the error, then redraws the switch
    // and the error line.
    loginItem_ = Presenter::setLoginItem(*loginItemService_, enabled, loginItem_);
    refreshBody();
}

}  // namespace brevanto
