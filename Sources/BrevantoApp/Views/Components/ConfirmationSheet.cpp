/*
 * Builds a confirmation sheet: a SheetBackdrop fills the dialog and holds a column of a hidden
 * symbol, the title, the message and a row of Cancel and the action. Cancel rejects and the action
 * accepts. notice() and about() build on the constructor and then restyle the buttons.
 * setActionIsDefault() keeps exactly one of the two buttons the default, and gives it focus.
 */
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/SheetBackdrop.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/WrappingLabel.h"

namespace brevanto {

namespace {

// 380 − 2 × 22 = 336 px of text inside the padding.
constexpr int kTextWidth = ConfirmationSheet::sheetWidth - 2 * ConfirmationSheet::padding;

ThemedLabel* paragraph(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new WrappingLabel(text, font, Theme::primary(), parent);
    label->setFixedWidth(kTextWidth);
    // The minimum height reserves the whole wrapped text at the fixed width, so the fixed-size
    // layout grows the sheet to show every line.
    label->setMinimumHeight(label->heightForWidth(kTextWidth));
    return label;
}

}  // namespace

ConfirmationSheet::ConfirmationSheet(const QString& title, const QString& message, const QString& actionText,
                                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    // Blocks only the owner's window, not the rest of the application.
    setWindowModality(Qt::WindowModal);
    // Closing deletes the sheet, so a pointer to it must not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(sheetWidth);
    // A sheet is a window of its own: it takes its owner's scene, frost and
    // forced appearance, which do not reach past a window.
    if (parent != nullptr) {
        // Copied once here from the owner.
        Theme::EnvironmentValues::setBackdropScene(this, Theme::EnvironmentValues::backdropScene(parent));
        Theme::EnvironmentValues::setGlassFrost(this, Theme::EnvironmentValues::glassFrost(parent));
        Theme::EnvironmentValues::setColorScheme(this, Theme::EnvironmentValues::colorScheme(parent));
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // As large as its content and no larger: nothing to resize or maximise.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* ground = new SheetBackdrop(this);
    outer->addWidget(ground);
    auto* column = new QVBoxLayout(ground);
    // Four pixels more above than on the other sides.
    column->setContentsMargins(padding, padding + 4, padding, padding);
    column->setSpacing(spacing);

    QFont glyph = Theme::bannerGlyph();
    glyph.setPixelSize(symbolSize);
    // Speed 0 keeps the triangle still. It stays hidden, and takes no space, until setSymbol()
    // shows it.
    symbol_ = new CCSpinningSymbol("exclamationmark.triangle.fill", 0, glyph, Theme::warningOrange(), ground);
    symbol_->hide();
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    title_ = paragraph(title, Theme::dialogTitle(), ground);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    message_ = paragraph(message, Theme::rowLabel(), ground);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    // Cancel, then the action at the trailing end, each half the width.
    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    cancel_ = new CCActionButton(QStringLiteral("Cancel"), false, ground);
    action_ = new CCActionButton(actionText, false, ground);
    action_->setDestructive(true);
    for (CCActionButton* button : {cancel_, action_}) {
        // Equal stretch and an Expanding policy split the row evenly between the two buttons.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(button->sizeHint().height() + 4);
        // With auto-default off, focus alone does not move the default, which setActionIsDefault()
        // chooses.
        button->setAutoDefault(false);
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);

    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(action_, &QAbstractButton::clicked, this, &QDialog::accept);
    // A destructive question starts with Cancel as the default.
    setActionIsDefault(false);
    // Sizes the sheet to its laid-out content before it is shown.
    adjustSize();
}

ConfirmationSheet* ConfirmationSheet::notice(const QString& title, const QString& message, const QString& buttonText,
                                             QWidget* parent) {
    auto* sheet = new ConfirmationSheet(title, message, buttonText, parent);
    // With Cancel hidden, the action spans the whole row.
    sheet->cancel_->hide();
    sheet->action_->setDestructive(false);
    sheet->action_->setProminent(true);
    sheet->setActionIsDefault(true);
    // Escape still closes it, as a rejection: there is nothing to take back.
    return sheet;
}

ConfirmationSheet* ConfirmationSheet::about(BrevantoEngine& engine, QWidget* parent) {
    ConfirmationSheet* sheet = notice(QStringLiteral("About Brevanto"),
                                      QStringLiteral("Brevanto ") + QCoreApplication::applicationVersion() +
                                          QStringLiteral("\n\nWatches the temperatures and steers the fans."),
                                      QStringLiteral("OK"), parent);
    // Lets the About sheet follow the engine's environment settings while it is open.
    followEngineEnvironment(sheet, engine);
    return sheet;
}

void ConfirmationSheet::setSymbol(const std::string& name, Theme::AdaptiveColor color) {
    symbol_->setSystemName(name);
    symbol_->setForeground(std::move(color));
    symbol_->show();
    // Showing the symbol adds height, so the sheet is resized to fit.
    adjustSize();
}

void ConfirmationSheet::setActionIsDefault(bool actionIsDefault) {
    // Both buttons are used through their QPushButton base here, where default and focus are set.
    QPushButton* chosen = actionIsDefault ? static_cast<QPushButton*>(action_) : cancel_;
    QPushButton* other = actionIsDefault ? static_cast<QPushButton*>(cancel_) : action_;
    // Clearing the other button first leaves only one default.
    other->setDefault(false);
    chosen->setDefault(true);
    // The sheet opens with the default button focused, so Space presses it too.
    chosen->setFocus(Qt::OtherFocusReason);
}

QString ConfirmationSheet::title() const { return title_->text(); }

QString ConfirmationSheet::message() const { return message_->text(); }

// In notice() Cancel is hidden and the action is the default, so this answers the action there.
QPushButton* ConfirmationSheet::defaultButton() const { return action_->isDefault() ? action_ : cancel_; }

}  // namespace brevanto
