// The press style, the hover wash, the module card and the sensor chip.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Components/CCPressStyle.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSlider.h"
#include "BrevantoApp/Views/FocusRingTestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

class ControlCentre : public Theme::test::ThemeFixture {};

TEST_F(ControlCentre, PressStyleShrinksTheFaceWhileHeldAndSpringsBack) {
    QPushButton button(QStringLiteral("Turbo"));
    button.resize(120, 30);
    button.show();
    CCPressStyle* press = CCPressStyle::install(&button);
    EXPECT_EQ(button.graphicsEffect(), press);
    EXPECT_FALSE(press->isEnabled());  // at rest the button paints directly
    EXPECT_EQ(press->scale(), 1.0);

    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_TRUE(press->isEnabled());
    EXPECT_TRUE(press->isTicking());
    clock_->advance(100ms);
    EXPECT_LT(press->scale(), 1.0);
    EXPECT_GT(press->scale(), CCPressStyle::pressedScale - 0.01);
    clock_->advance(1s);
    press->tick();
    EXPECT_EQ(press->scale(), CCPressStyle::pressedScale);
    EXPECT_TRUE(press->isEnabled());  // held down: still drawn small
    EXPECT_FALSE(press->isTicking());

    QTest::mouseRelease(&button, Qt::LeftButton);
    clock_->advance(1s);
    press->tick();
    EXPECT_EQ(press->scale(), 1.0);
    EXPECT_FALSE(press->isEnabled());
    // Drawn through the effect while small: the face still renders.
    EXPECT_FALSE(button.grab().isNull());
}

// The inked box of pixels that differ from the transparent background.
QRect inkedBox(const QImage& image, int minAlpha = 40) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) >= minAlpha) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QImage renderOnClear(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(ControlCentre, ActionButtonsArePlainOrProminentInTheThemesOwnStyle) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        CCActionButton plain(QStringLiteral("Refresh"), false);
        CCActionButton prominent(QStringLiteral("Install"), true);
        for (CCActionButton* b : {&plain, &prominent}) {
            b->resize(b->sizeHint());
            ASSERT_NE(b->pressStyle(), nullptr);
            ASSERT_NE(b->hoverWash(), nullptr);
        }
        const QImage plainFace = renderOnClear(plain);
        const QImage prominentFace = renderOnClear(prominent);
        const QPoint inside(plain.width() / 2, 5);  // on the face, above the text
        // Plain: a translucent face (the glass shows through), never the
        // desktop's opaque bevel; prominent: the accent, opaque.
        EXPECT_GT(qAlpha(plainFace.pixel(inside)), 5);
        EXPECT_LT(qAlpha(plainFace.pixel(inside)), 80);
        const QColor accent = prominentFace.pixelColor(prominent.width() / 2, 5);
        EXPECT_EQ(accent.alpha(), 255);
        EXPECT_EQ(accent.rgb(), Theme::accentUnderWhiteText(Theme::accent()).rgb());
        // Under every accent the white label reads 4.5:1 on the face, teal's
        // and sky's light fills among them, and the face still shows the
        // accent's hue.
        for (const Theme::AccentChoice choice : Theme::AccentChoice::allCases()) {
            SCOPED_TRACE(choice.rawValue());
            Theme::setCurrentAccentChoice(choice);
            const QColor face = renderOnClear(prominent).pixelColor(prominent.width() / 2, 5);
            EXPECT_GE(test::pixelContrast(qRgb(255, 255, 255), face.rgb()), 4.5);
            if (Theme::accent().hsvSaturation() > 60) {
                EXPECT_NEAR(face.hsvHue(), Theme::accent().hsvHue(), 4);
            }
        }
        Theme::setCurrentAccentChoice(Theme::AccentChoice::system);
        // Outside the face, in the ring's margin: nothing while unfocused.
        EXPECT_EQ(qAlpha(plainFace.pixel(plain.width() / 2, 0)), 0);
        // Text in the primary colour on plain, white on prominent.
        int primaryInk = 0;
        const QColor primary = Theme::primary().resolve(dark);
        for (int x = 0; x < plain.width(); ++x) {
            const QColor c = plainFace.pixelColor(x, plain.height() / 2);
            primaryInk += c.alpha() > 150 && std::abs(c.lightness() - primary.lightness()) < 60 ? 1 : 0;
        }
        EXPECT_GT(primaryInk, 3);
    }
}

TEST_F(ControlCentre, AHeldButtonIsDrawnAtItsPressedScale) {
    CCActionButton button(QStringLiteral("Approve in System Settings"), true);
    button.resize(button.sizeHint());
    button.show();
    // grab(), as the screen draws it: the face goes through the press effect.
    const auto face = [&] { return inkedBox(button.grab().toImage(), 128); };
    const QRect rest = face();
    ASSERT_TRUE(rest.isValid());
    QTest::mousePress(&button, Qt::LeftButton);
    clock_->advance(1s);
    button.pressStyle()->tick();
    const QRect held = face();
    // The face shrinks about its centre to 97 %.
    EXPECT_NEAR(held.width(), rest.width() * CCPressStyle::pressedScale, 1.5);
    EXPECT_NEAR(held.height(), rest.height() * CCPressStyle::pressedScale, 1.5);
    EXPECT_NEAR(held.center().x(), rest.center().x(), 1);
    EXPECT_LT(held.width(), rest.width() - 3);
    QTest::mouseRelease(&button, Qt::LeftButton);
    clock_->advance(1s);
    button.pressStyle()->tick();
    EXPECT_EQ(face(), rest);
}

TEST_F(ControlCentre, TheFocusRingShowsForKeyboardFocusOnly) {
    QWidget window;
    auto* first = new CCActionButton(QStringLiteral("First"), false, &window);
    auto* button = new CCActionButton(QStringLiteral("Refresh"), false, &window);
    first->move(0, 0);
    button->move(0, 40);
    for (auto* b : {first, button}) b->resize(b->sizeHint());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto ringPixel = [&] { return renderOnClear(*button).pixelColor(button->width() / 2, 0); };
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_FALSE(test::ringShows(button));
    EXPECT_EQ(ringPixel().alpha(), 0);
    first->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(test::ringShows(button));
    const QColor ring = ringPixel();
    EXPECT_GT(ring.alpha(), 60);
    EXPECT_LT(std::abs(ring.hue() - Theme::accent().hue()), 12);
}

// The ring of a filled face (the accent-filled primary button, the red
// destructive one) is not the fill's colour beside the fill: it stands out
// 3:1 from the glass around it and from the face, in each accent and
// appearance (as far as white goes where the accent is light); a plain
// face's ring stands out 3:1 from the glass.
TEST_F(ControlCentre, AFilledButtonsRingStandsApartFromItsFaceAndTheGlass) {
    QWidget window;
    auto* first = new CCActionButton(QStringLiteral("First"), false, &window);
    auto* prominent = new CCActionButton(QStringLiteral("Install Helper"), true, &window);
    auto* destructive = new CCActionButton(QStringLiteral("Delete"), false, &window);
    destructive->setDestructive(true);
    auto* plain = new CCActionButton(QStringLiteral("Cancel"), false, &window);
    int y = 0;
    for (auto* b : {first, prominent, destructive, plain}) {
        b->resize(b->sizeHint());
        b->move(0, y);
        y += b->height() + 4;
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    test::pressAKeyIn(window);
    const int m = CCActionButton::ringMargin;
    for (const Theme::AccentChoice accent : Theme::AccentChoice::allCases()) {
        Theme::setCurrentAccentChoice(accent);
        for (const bool dark : {false, true}) {
            appearance_->setDark(dark);
            for (CCActionButton* button : {prominent, destructive, plain}) {
                SCOPED_TRACE(std::string(accent.rawValue()) + (dark ? " dark " : " light ") +
                             button->text().toStdString());
                first->setFocus(Qt::OtherFocusReason);
                const QImage before = test::renderOn(*button, test::ringGround(dark));
                button->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(test::ringShows(button));
                const QImage after = test::renderOn(*button, test::ringGround(dark));
                // The top edge of the ring's margin, past the corners: solid, 3:1 on the glass.
                const int corner = int(CCActionButton::cornerRadius) + m;
                EXPECT_GE(test::weakestColumn(before, after, corner, button->width() - 1 - corner, {0, m - 1}), 3.0);
                // Beside the face: the ring's middle against the face just inside it.
                const QRgb ring = after.pixel(button->width() / 2, m / 2);
                const QRgb face = after.pixel(button->width() / 2, m + 2);
                if (button == plain) continue;
                const double reachable = std::min(3.0, test::pixelContrast(qRgb(255, 255, 255), face));
                EXPECT_GE(test::pixelContrast(ring, face), reachable - 0.05);
            }
        }
    }
    Theme::setCurrentAccentChoice(Theme::AccentChoice::system);
}

TEST_F(ControlCentre, PressStyleUnderReduceMotionEasesInAFifteenthOfASecond) {
    accessibility_->setReduceMotion(true);
    QPushButton button(QStringLiteral("Turbo"));
    CCPressStyle* press = CCPressStyle::install(&button);
    QTest::mousePress(&button, Qt::LeftButton);
    clock_->advance(75ms);  // halfway through the ease-in-out
    EXPECT_NEAR(press->scale(), 1.0 - 0.015, 0.002);
    clock_->advance(75ms);
    EXPECT_EQ(press->scale(), CCPressStyle::pressedScale);
    QTest::mouseRelease(&button, Qt::LeftButton);
}

TEST_F(ControlCentre, HoverWashFollowsThePointerOverTheControl) {
    QWidget control;
    control.resize(100, 28);
    auto* child = new QLabel(QStringLiteral("Quiet"), &control);
    CCHoverLighten* wash = CCHoverLighten::install(&control, Theme::SurfaceShape::capsule());
    auto* late = new QLabel(QStringLiteral("added later"), &control);
    control.show();
    EXPECT_EQ(wash->geometry(), control.rect());
    EXPECT_TRUE(wash->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Kept above the control's children, also those added after it.
    const auto children = control.children();
    EXPECT_EQ(children.indexOf(wash), children.size() - 1) << (child != nullptr) << (late != nullptr);

    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&control, &enter);
    EXPECT_TRUE(wash->hovering());
    clock_->advance(1s);
    EXPECT_NEAR(wash->opacity(), CCHoverLighten::hoverOpacity, 1e-9);
    // The wash darkens a white control by about 6 % (light appearance: primary is black).
    QImage image(control.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_NEAR(qRed(image.pixel(50, 2)), 255 * 0.94, 2);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&control, &leave);
    EXPECT_FALSE(wash->hovering());
    clock_->advance(1s);
    EXPECT_NEAR(wash->opacity(), 0.0, 1e-9);
    control.resize(150, 40);
    EXPECT_EQ(wash->geometry(), QRect(0, 0, 150, 40));
}

TEST_F(ControlCentre, ModuleCardWithAndWithoutTitle) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* titled = new CCModuleCard(QStringLiteral("Fans & <b>Sensors</b>"), 16, std::nullopt, &page);
    auto* content = new QLabel(QStringLiteral("content"));
    titled->addContent(content);
    auto* untitled = new CCModuleCard(std::nullopt, 10, QColor(Qt::red), &page);
    auto* only = new QLabel(QStringLiteral("only"));
    untitled->addContent(only);
    column->addWidget(titled);
    column->addWidget(untitled);
    page.resize(400, 300);
    page.show();

    ASSERT_NE(titled->titleLabel(), nullptr);
    EXPECT_EQ(titled->titleLabel()->text(), QStringLiteral("Fans & <b>Sensors</b>"));
    EXPECT_EQ(titled->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(titled->column()->spacing(), CCModuleCard::rowSpacing);
    EXPECT_EQ(content->y() - titled->titleLabel()->geometry().bottom() - 1, CCModuleCard::rowSpacing);
    EXPECT_EQ(content->x(), 16);

    // No title: no title row, the content starts at the padding.
    EXPECT_EQ(untitled->titleLabel(), nullptr);
    EXPECT_EQ(untitled->column()->count(), 1);
    EXPECT_EQ(only->pos(), QPoint(10, 10));

    // Glass in a rounded rectangle of radius 20, the tint, the medium shadow, the full width.
    EXPECT_EQ(untitled->glass().shape(), Theme::SurfaceShape::roundedRect(20));
    ASSERT_NE(untitled->shadow(), nullptr);
    EXPECT_EQ(untitled->shadow()->elevation(), Theme::Elevation::medium);
    EXPECT_FALSE(untitled->glass().interactive());
    EXPECT_EQ(titled->width(), page.width() - 2 * column->contentsMargins().left());
}

TEST_F(ControlCentre, SensorChipIsATintedRoundedSquare) {
    SensorIconChip chip("cpu.fill", Theme::adaptive(QColor(0, 122, 255), QColor(10, 132, 255)));
    EXPECT_EQ(chip.size(), QSize(26, 26));
    QImage image(chip.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    chip.render(&image);
    // Corner outside the rounded square: clear; edge: the tint at 16 %; centre: the symbol in the tint.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_NEAR(qAlpha(image.pixel(13, 1)), 255 * 0.16, 3);
    int symbolInk = 0;
    for (int y = 8; y < 18; ++y) {
        for (int x = 8; x < 18; ++x) symbolInk += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
    }
    EXPECT_GT(symbolInk, 10);
}

// A themed label inside a button draws its text in its own colour: there its
// foreground role is the button text, which the label sets as well.
TEST_F(ControlCentre, AThemedLabelInAButtonDrawsInItsOwnColour) {
    QPushButton button;
    button.resize(160, 40);
    auto* label = new ThemedLabel(QStringLiteral("Turbo"), Theme::rowLabelEmphasis(),
                                  Theme::adaptive(QColor(220, 0, 0), QColor(220, 0, 0)), &button);
    label->setGeometry(10, 5, 140, 30);
    button.show();
    EXPECT_EQ(label->foregroundRole(), QPalette::ButtonText);
    const QImage image = label->grab().toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    }
    EXPECT_GT(red, 20);
}

// The standard slider in the theme's look: an accent fill from the leading
// edge up to the knob, which sits where the style's handle is and stays whole
// inside the slider at both ends.
TEST_F(ControlCentre, ThemedSliderFillsInTheAccentUpToItsKnob) {
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
    };
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        ThemedSlider slider(Qt::Horizontal);
        slider.setLayoutDirection(direction);
        slider.setRange(1200, 6000);
        slider.resize(132, slider.sizeHint().height());
        slider.show();
        const bool rtl = direction == Qt::RightToLeft;
        for (const int value : {1200, 6000}) {
            slider.setValue(value);
            EXPECT_TRUE(QRectF(slider.rect()).contains(slider.knobRect())) << value << (rtl ? " rtl" : " ltr");
        }
        slider.setValue(3600);
        const QRectF knob = slider.knobRect();
        EXPECT_NEAR(knob.center().x(), 66, 2) << "half way";
        const QRectF fill = slider.fillRect();
        EXPECT_NEAR(rtl ? fill.left() : fill.right(), knob.center().x(), 0.5);
        const QImage image = slider.grab().toImage();
        const int y = slider.height() / 2;
        const int filled = rtl ? 120 : 12;
        const int empty = rtl ? 12 : 120;
        EXPECT_TRUE(near(image.pixelColor(filled, y), Theme::accent())) << image.pixelColor(filled, y).name().toStdString();
        EXPECT_FALSE(near(image.pixelColor(empty, y), Theme::accent()));
        const QColor face = image.pixelColor(int(knob.center().x()), int(knob.center().y()));
        EXPECT_GT(face.lightness(), 240) << "a white knob in the light appearance";
    }
}

// The spinning symbol and the sensor chip are decoration: assistive
// technologies pass over them, while the row's label stays.
TEST_F(ControlCentre, DecorationIsHiddenFromAssistiveTechnologies) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* chip = new SensorIconChip("cpu.fill", Theme::adaptive(Qt::blue, Qt::blue));
    auto* fan = new CCSpinningSymbol("fan.fill", 0, Theme::puckGlyph(), Theme::primary());
    auto* label = new QLabel(QStringLiteral("CPU Average"));
    layout->addWidget(chip);
    layout->addWidget(fan);
    layout->addWidget(label);
    row.show();
    for (QWidget* decoration : {static_cast<QWidget*>(chip), static_cast<QWidget*>(fan)}) {
        EXPECT_TRUE(isHiddenFromAccessibility(decoration));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(decoration);
        ASSERT_NE(iface, nullptr);
        EXPECT_TRUE(iface->state().invisible);
        EXPECT_EQ(iface->role(), QAccessible::NoRole);
        EXPECT_TRUE(iface->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(iface->childCount(), 0);
        EXPECT_TRUE(decoration->accessibleName().isEmpty()) << "no made-up name for code that reads it";
    }
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->state().invisible);
    EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("CPU Average"));
}

}  // namespace
}  // namespace brevanto
