// The capsule slider: values from presses and drags in both layout
// directions, its editing signals, the pending label, values outside 0...1,
// keys and what assistive technologies see.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QSignalSpy>
#include <QTest>

#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"

namespace brevanto {
namespace {

class SliderTrack : public Theme::test::ThemeFixture {
protected:
    void SetUp() override {
        ThemeFixture::SetUp();
        slider.resize(200, CCSliderTrack::trackHeight);
        slider.show();
    }

    QPoint at(int x) const { return {x, CCSliderTrack::trackHeight / 2}; }

    CCSliderTrack slider{"fan.fill", "gauge.with.dots.needle.67percent", QStringLiteral("Fan speed"),
                         [](double v) { return QString::number(qRound(v * 100)) + "%"; }};
};

TEST_F(SliderTrack, APressSetsTheValueUnderThePointerInEitherDirection) {
    struct Case {
        Qt::LayoutDirection direction;
        int x;
        double expected;
    };
    const Case cases[] = {
        {Qt::LeftToRight, 0, 0.0},   {Qt::LeftToRight, 199, 0.995}, {Qt::LeftToRight, 50, 0.25},
        {Qt::LeftToRight, 300, 1.0}, {Qt::LeftToRight, -20, 0.0},   {Qt::RightToLeft, 0, 1.0},
        {Qt::RightToLeft, 199, 0.005}, {Qt::RightToLeft, 50, 0.75}, {Qt::RightToLeft, 300, 0.0},
    };
    for (const Case& c : cases) {
        slider.setLayoutDirection(c.direction);
        QSignalSpy edited(&slider, &CCSliderTrack::valueEdited);
        QTest::mousePress(&slider, Qt::LeftButton, {}, at(c.x));
        EXPECT_NEAR(slider.value(), c.expected, 1e-9) << c.x << (c.direction == Qt::RightToLeft ? " rtl" : " ltr");
        ASSERT_EQ(edited.count(), 1);
        EXPECT_NEAR(edited.at(0).at(0).toDouble(), c.expected, 1e-9);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(c.x));
    }
}

TEST_F(SliderTrack, ADragEditsOnceFromPressToReleaseAndKeepsTheLastPosition) {
    QSignalSpy editing(&slider, &CCSliderTrack::editingChanged);
    QSignalSpy edited(&slider, &CCSliderTrack::valueEdited);
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(20));
    EXPECT_TRUE(slider.isDragging());
    for (int x : {40, 80, 120, 160}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at(x)), slider.mapToGlobal(QPointF(at(x))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &move);
    }
    EXPECT_NEAR(slider.value(), 0.8, 1e-9);
    // Released elsewhere: the value stays where the last move put it.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(10));
    EXPECT_FALSE(slider.isDragging());
    EXPECT_NEAR(slider.value(), 0.8, 1e-9);
    ASSERT_EQ(editing.count(), 2);
    EXPECT_TRUE(editing.at(0).at(0).toBool());
    EXPECT_FALSE(editing.at(1).at(0).toBool());
    EXPECT_EQ(edited.count(), 5);

    // A slider hidden in mid-drag still ends its edit.
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(100));
    slider.hide();
    ASSERT_EQ(editing.count(), 4);
    EXPECT_FALSE(editing.at(3).at(0).toBool());
}

TEST_F(SliderTrack, ShowingAValueSignalsNothingAndKeepsItAsStored) {
    QSignalSpy edited(&slider, &CCSliderTrack::valueEdited);
    QSignalSpy editing(&slider, &CCSliderTrack::editingChanged);
    slider.setValue(1.7);
    EXPECT_EQ(slider.value(), 1.7);
    EXPECT_EQ(slider.fillRect().width(), 200);  // drawn at the end
    slider.setValue(-3);
    EXPECT_EQ(slider.value(), -3);
    EXPECT_EQ(slider.fillRect().width(), CCSliderTrack::trackHeight);  // still a circle at the start
    slider.setValue(0);
    EXPECT_EQ(slider.fillRect(), QRectF(0, 0, 22, 22));
    slider.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(slider.fillRect(), QRectF(178, 0, 22, 22));
    slider.setValue(0.5);
    EXPECT_EQ(slider.fillRect(), QRectF(100, 0, 100, 22));
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(editing.count(), 0);
}

// The trailing end while the slider is dragged, by what it was given.
TEST_F(SliderTrack, ThePendingTextReplacesTheTrailingIconOnlyWhileDragging) {
    const auto trailingInk = [](CCSliderTrack& s) {
        // Ink at the trailing end, right of the fill (the value is kept low).
        const QImage image = s.grab().toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = image.width() - 60; x < image.width() - 6; ++x) {
                const QColor c = image.pixelColor(x, y);
                inked += c.alpha() > 100 && c.lightness() < 160 ? 1 : 0;
            }
        }
        return inked;
    };
    slider.setValue(0.1);
    const int iconInk = trailingInk(slider);
    EXPECT_GT(iconInk, 5);
    QTest::mousePress(&slider, Qt::LeftButton, {}, at(20));
    const int pendingInk = trailingInk(slider);
    EXPECT_GT(pendingInk, iconInk);  // "10%" has more ink than the small gauge
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(20));
    EXPECT_EQ(trailingInk(slider), iconInk);

    // Without a pending label the trailing icon stays while dragging.
    CCSliderTrack plain("fan.fill", "gauge.with.dots.needle.67percent");
    plain.resize(200, 22);
    plain.setValue(0.1);
    plain.show();
    const int before = trailingInk(plain);
    QTest::mousePress(&plain, Qt::LeftButton, {}, at(20));
    EXPECT_EQ(trailingInk(plain), before);
    QTest::mouseRelease(&plain, Qt::LeftButton, {}, at(20));
}

// Near the maximum the fill runs under the readout: there it is drawn in the
// fill's glyph ink, legible in both appearances.
TEST_F(SliderTrack, TheReadoutOverTheFillTakesTheGlyphInk) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        QTest::mousePress(&slider, Qt::LeftButton, {}, at(199));  // "100%", fill to the end
        const QImage image = slider.grab().toImage();
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(199));
        const QColor fill = CCSliderTrackInk::valueFill().resolve(dark);
        // Pixels in the readout's box that stand out from the fill, and how
        // many of them are in the glyph ink's direction (dark on white in the
        // dark appearance, light on the dark fill in the light one).
        int standOut = 0, glyphLike = 0;
        for (int y = 5; y < 17; ++y) {
            for (int x = 150; x < 192; ++x) {
                const QColor c = image.pixelColor(x, y);
                const int delta = c.lightness() - fill.lightness();
                if (std::abs(delta) < 60) continue;
                ++standOut;
                glyphLike += (dark ? delta < 0 : delta > 0) ? 1 : 0;
            }
        }
        EXPECT_GT(standOut, 20);
        EXPECT_EQ(glyphLike, standOut);
    }
}

// From 90 % to the end the readout never runs over the fill's end: it stays
// beyond it, or sits inside the fill clear of its end, in either direction.
// Around the end the slider looks as one with nothing at its trailing end.
TEST_F(SliderTrack, NearTheMaximumTheReadoutKeepsClearOfTheFillsEnd) {
    CCSliderTrack bare("fan.fill");
    bare.resize(slider.size());
    bare.show();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        slider.setLayoutDirection(direction);
        bare.setLayoutDirection(direction);
        const bool rtl = direction == Qt::RightToLeft;
        for (int percent = 90; percent <= 100; ++percent) {
            SCOPED_TRACE(QString("%1% %2").arg(percent).arg(rtl ? "rtl" : "ltr").toStdString());
            const int x = percent * 2;
            QTest::mousePress(&slider, Qt::LeftButton, {}, at(rtl ? 200 - x : x));
            ASSERT_NEAR(slider.value(), percent / 100.0, 1e-9);
            const CCSliderTrack::TrailingPlace place = slider.trailingPlace();
            const QImage drawn = slider.grab().toImage();
            QTest::mouseRelease(&slider, Qt::LeftButton, {}, at(rtl ? 200 - x : x));
            bare.setValue(slider.value());
            const QImage plain = bare.grab().toImage();

            const QRectF fill = slider.fillRect();
            ASSERT_FALSE(place.rect.isEmpty());
            // Distances along the track from the fill's end, positive towards its start.
            const double end = rtl ? fill.left() : fill.right();
            const double nearSide = rtl ? place.rect.left() - end : end - place.rect.right();
            const double farSide = rtl ? end - place.rect.right() : place.rect.left() - end;
            if (place.onFill) {
                EXPECT_GE(nearSide, CCSliderTrack::rowPadding - 1e-9);
                EXPECT_TRUE(fill.contains(place.rect));
            } else {
                EXPECT_GE(farSide, CCSliderTrack::rowPadding - 1e-9);
            }
            // Nothing of the readout within four points of the fill's end.
            for (int y = 0; y < drawn.height(); ++y) {
                for (int px = int(end) - 4; px < int(end) + 4; ++px) {
                    if (px < 0 || px >= drawn.width()) continue;
                    ASSERT_EQ(drawn.pixel(px, y), plain.pixel(px, y)) << px << "," << y;
                }
            }
        }
    }
}

TEST_F(SliderTrack, KeysAndAssistiveTechnologiesEditAsWholeSteps) {
    QSignalSpy editing(&slider, &CCSliderTrack::editingChanged);
    QSignalSpy edited(&slider, &CCSliderTrack::valueEdited);
    slider.setValue(0.5);
    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_NEAR(slider.value(), 0.55, 1e-9);
    QTest::keyClick(&slider, Qt::Key_Home);
    EXPECT_EQ(slider.value(), 0.0);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_EQ(slider.value(), 0.0);  // held at the end
    slider.setLayoutDirection(Qt::RightToLeft);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_NEAR(slider.value(), 0.05, 1e-9);
    EXPECT_EQ(edited.count(), 4);
    EXPECT_EQ(editing.count(), 8);
    // A page is a tenth, held at the ends, whatever the direction.
    QTest::keyClick(&slider, Qt::Key_PageUp);
    EXPECT_NEAR(slider.value(), 0.15, 1e-9);
    QTest::keyClick(&slider, Qt::Key_PageDown);
    QTest::keyClick(&slider, Qt::Key_PageDown);
    EXPECT_EQ(slider.value(), 0.0);
    slider.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(edited.count(), 7);
    EXPECT_EQ(editing.count(), 14);

    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Slider);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Fan speed"));
    QAccessibleValueInterface* value = a11y->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 1.0);
    value->setCurrentValue(0.25);
    EXPECT_EQ(slider.value(), 0.25);
    EXPECT_EQ(edited.count(), 8);
    EXPECT_EQ(editing.count(), 16);
    slider.setValue(4);
    EXPECT_EQ(value->currentValue().toDouble(), 1.0);
}

}  // namespace
}  // namespace brevanto
