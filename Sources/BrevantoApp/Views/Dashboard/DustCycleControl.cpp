/*
 * Switches the Fans card's dust-cycle control between two faces: a rounded countdown plate holding
 * a shrinking label and Cancel, and a symbol button that emits dustCycleRequested. The engine's
 * dust-cycle state drives it: each change schedules a refresh, which asks countdownText for text
 * and shows the plate when there is some, the button otherwise. Cancel calls the engine directly,
 * while the button only signals and leaves opening the sheet to its owner. Both faces sit in one
 * row, and the size hints take the taller face so the switch moves nothing.
 */
#include "BrevantoApp/Views/Dashboard/DustCycleControl.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Modes/ModeColors.h"
#include "BrevantoApp/Views/Modes/PlainTextButton.h"
#include "BrevantoApp/Views/Modes/SymbolButton.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

// The countdown's ground: the faint fill in a rounded rectangle.
class CountdownPlate final : public QWidget {
public:
    // Without a system background only the rounded shape is painted, so the corners stay
    // transparent over the card.
    explicit CountdownPlate(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Theme::SurfaceShape::roundedRect(DustCycleControl::cornerRadius).path(QRectF(rect())),
                         SystemColor::quaternaryFill().resolve(this));
    }
};

}  // namespace

// Only the running kind gives text: for secondsRemaining 25 it reads "Dust cycle · 25s", the
// number formatted through Format::integer.
std::optional<QString> DustCycleControl::countdownText(const DustCycleUIState& state) {
    if (state.kind != DustCycleUIState::Kind::running) return std::nullopt;
    return QStringLiteral("Dust cycle \u00B7 ") + QString::fromStdString(Format::integer(state.secondsRemaining)) +
           QStringLiteral("s");
}

const QString& DustCycleControl::buttonHelp() {
    static const QString text = QStringLiteral("Dust Cycle: pulse the fans to shake loose dust");
    return text;
}

// Both faces are created and added here, and the refresh at the end hides the one that does not
// apply, so the control never starts with both showing.
DustCycleControl::DustCycleControl(BrevantoEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    countdown_ = new CountdownPlate(this);
    auto* row = new QHBoxLayout(countdown_);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    label_ = new ShrinkingLabel(QString(), Theme::monospacedDigits(Theme::captionRole()), SystemColor::secondary(), countdownMinimumScale,
                                Qt::AlignLeft | Qt::AlignVCenter, countdown_);
    row->addWidget(label_);
    cancel_ = new PlainTextButton(QStringLiteral("Cancel"), Theme::captionRole(), SystemColor::secondary(), countdown_);
    cancel_->setAccessibleDescription(QStringLiteral("Ends the dust cycle and returns to your mode"));
    row->addWidget(cancel_);
    layout->addWidget(countdown_);

    button_ = new SymbolButton("sparkles", Theme::controlDetail(), true, this);
    button_->setAccessibleName(QStringLiteral("Dust Cycle"));
    button_->setAccessibleDescription(buttonHelp());
    button_->setToolTip(buttonHelp().toHtmlEscaped());
    layout->addWidget(button_);

    connect(cancel_, &QAbstractButton::clicked, this, [this] { engine_.cancelDustCycle(); });
    connect(button_, &QAbstractButton::clicked, this, &DustCycleControl::dustCycleRequested);
    // Engine changes are scheduled rather than handled at once, so several changes in one turn
    // lead to a single refresh.
    engine_.dustCycleState.onChange(this, [this] { refreshLater_.schedule(); });
    refresh();
}

QSize DustCycleControl::sizeHint() const {
    QSize size = QWidget::sizeHint();
    // Both faces' heights are compared even though one is hidden, which keeps the control's height
    // steady as a cycle starts or ends.
    size.setHeight(std::max({size.height(), countdown_->sizeHint().height(), button_->sizeHint().height()}));
    return size;
}

QSize DustCycleControl::minimumSizeHint() const {
    QSize size = QWidget::minimumSizeHint();
    // The minimum height is raised to the preferred one, so a layout cannot squeeze the control
    // below the taller face.
    size.setHeight(std::max(size.height(), sizeHint().height()));
    return size;
}

void DustCycleControl::refresh() {
    const std::optional<QString> text = countdownText(engine_.dustCycleState());
    // Without text the label keeps its last number, which goes out of sight with the plate.
    if (text) label_->setText(*text);
    // The focus stays with the control as it changes face: from the button
    // to the running cycle's Cancel, and back once the cycle is over. The
    // new face shows first, so the focus never passes on to the next control.
    QWidget* incoming = text ? static_cast<QWidget*>(countdown_) : button_;
    QWidget* outgoing = text ? static_cast<QWidget*>(button_) : countdown_;
    // The window's focus widget is tested against the outgoing face and its children, so Cancel
    // inside the plate counts as being on the countdown.
    QWidget* focus = window()->focusWidget();
    const bool focusLeaves = focus && (focus == outgoing || outgoing->isAncestorOf(focus));
    incoming->show();
    if (focusLeaves) (text ? static_cast<QWidget*>(cancel_) : button_)->setFocus(Qt::OtherFocusReason);
    outgoing->hide();
}

}  // namespace brevanto
