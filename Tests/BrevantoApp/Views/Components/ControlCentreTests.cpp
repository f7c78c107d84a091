// The press style, the hover wash, the module card and the sensor chip.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCHoverLighten.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Components/CCPressStyle.h"
#include "BrevantoApp/Views/Components/SensorIconChip.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSlider.h"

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

}  // namespace
}  // namespace brevanto
