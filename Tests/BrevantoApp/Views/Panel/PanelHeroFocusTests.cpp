// The panel's hero buttons reached from the keyboard (real Tab and Shift-Tab
// on the panel's window): each focus ring runs along the button's edge with
// clear room between it and what the button shows, as the panel's other rings
// do, while the figure and the meters stay where the hero's padding puts them.
#include "PanelTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include "BrevantoApp/Views/FocusRingTestSupport.h"
#include "BrevantoApp/Views/Panel/PanelHeroSection.h"

namespace brevanto {
namespace {

class PanelHeroFocusTest : public test::PanelFixture {};

// The box holding every pixel with any ink.
QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST_F(PanelHeroFocusTest, EachRingKeepsClearOfWhatItsButtonShows) {
    BrevantoMenuBarView& p = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    PanelHeroSection& hero = *p.hero();
    AccessibleButton* temperature = hero.temperatureButton();
    AccessibleButton* meters = hero.metersButton();
    // The window's opening put the focus on the figure.
    ASSERT_TRUE(temperature->hasFocus());

    struct Case {
        const char* name;
        Qt::Key key;
        AccessibleButton* button;
    };
    for (const Case& c : {Case{"meters", Qt::Key_Tab, meters}, Case{"temperature", Qt::Key_Backtab, temperature}}) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.button->hasFocus());
        const QImage plain = c.button->grab().toImage();
        QTest::keyClick(p.windowHandle(), c.key);
        settle();
        ASSERT_TRUE(test::ringShows(c.button));
        const QImage ringed = c.button->grab().toImage();
        ASSERT_EQ(ringed.size(), plain.size());
        // What the ring adds lies along the edge, two pixels and more clear of the ink.
        const QRect ink = inkBox(plain);
        ASSERT_FALSE(ink.isEmpty());
        const QRect keptClear = ink.adjusted(-2, -2, 2, 2);
        int ringPixels = 0;
        int touching = 0;
        for (int y = 0; y < ringed.height(); ++y) {
            for (int x = 0; x < ringed.width(); ++x) {
                if (ringed.pixel(x, y) == plain.pixel(x, y)) continue;
                ++ringPixels;
                if (keptClear.contains(x, y)) ++touching;
            }
        }
        EXPECT_GT(ringPixels, 0);
        EXPECT_EQ(touching, 0) << "ring pixels on or next to the ink";
    }

    // The room for the rings comes out of the hero's padding.
    const QRect label = hero.temperatureButton()->labelRect();
    EXPECT_EQ(temperature->mapTo(&hero, label.topLeft()),
              QPoint(PanelHeroSection::padding, PanelHeroSection::padding));
    EXPECT_EQ(meters->mapTo(&hero, QPoint(meters->width() - PanelHeroSection::ringRoom, 0)).x(),
              hero.width() - PanelHeroSection::padding);
}

}  // namespace
}  // namespace brevanto
