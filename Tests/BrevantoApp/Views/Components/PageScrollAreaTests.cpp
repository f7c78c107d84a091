// A page's scroll area from the keyboard: Tab goes past it to the page's
// controls, the control the keyboard focuses is scrolled into sight (from
// outside the page too), a click scrolls nothing, and the keys a control
// leaves alone scroll the page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/PageScrollArea.h"
#include "Support/RuntimeTestSupport.h"

namespace brevanto {
namespace {

// A window: a button before the page, a page of twenty buttons in a scroll
// area a few rows high, and a button after it.
class PageScrollAreaTest : public Theme::test::ThemeFixture {
protected:
    void SetUp() override {
        ThemeFixture::SetUp();
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        before = new QPushButton(QStringLiteral("Before"), window.get());
        column->addWidget(before);
        area = makePageScrollArea(window.get());
        auto* page = new QWidget();
        auto* rows = new QVBoxLayout(page);
        for (int i = 0; i < 20; ++i) {
            auto* button = new QPushButton(QStringLiteral("Row %1").arg(i + 1), page);
            button->setFixedHeight(30);
            rows->addWidget(button);
            buttons.push_back(button);
        }
        area->setWidget(page);
        area->setFixedHeight(160);
        column->addWidget(area);
        after = new QPushButton(QStringLiteral("After"), window.get());
        column->addWidget(after);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        before->setFocus(Qt::TabFocusReason);
        test::pumpBriefly(3);
    }
    void TearDown() override {
        window.reset();
        test::pumpBriefly(3);
        ThemeFixture::TearDown();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), k, modifiers);
        test::pumpBriefly(3);
    }
    // Whether `w` lies whole inside the area's viewport.
    bool inSight(QWidget* w) const {
        const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        return area->viewport()->rect().contains(r);
    }
    QScrollBar* bar() const { return area->verticalScrollBar(); }

    std::unique_ptr<QWidget> window;
    QPushButton* before = nullptr;
    QPushButton* after = nullptr;
    QScrollArea* area = nullptr;
    std::vector<QPushButton*> buttons;
};

TEST_F(PageScrollAreaTest, TabGoesPastTheAreaAndKeepsTheFocusedControlInSight) {
    EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
    ASSERT_GT(bar()->maximum(), 0);

    // Scrolled to its end by the wheel or the bar, the page shows its last
    // rows; Tab from before it lands on its first control, brought back into sight.
    bar()->setValue(bar()->maximum());
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), buttons.front()) << "the area itself is no stop";
    EXPECT_TRUE(inSight(buttons.front()));

    // Every Tab through the page keeps the focused row in sight.
    for (std::size_t i = 1; i < buttons.size(); ++i) {
        key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), buttons[i]);
        EXPECT_TRUE(inSight(buttons[i])) << "row " << i + 1;
    }
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);

    // Shift-Tab from after the page, scrolled back to its top, reaches its last row in sight.
    bar()->setValue(0);
    key(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), buttons.back());
    EXPECT_TRUE(inSight(buttons.back()));
}

TEST_F(PageScrollAreaTest, AClickScrollsNothingAndTheKeysAControlLeavesScrollThePage) {
    // A row half in sight, clicked: it takes the focus where it stands.
    QPushButton* partly = nullptr;
    for (QPushButton* b : buttons) {
        const int top = b->mapTo(area->viewport(), QPoint(0, 0)).y();
        if (top < area->viewport()->height() && top + b->height() > area->viewport()->height()) partly = b;
    }
    ASSERT_NE(partly, nullptr);
    const QPoint visiblePart(partly->width() / 2, 2);
    QTest::mouseClick(partly, Qt::LeftButton, {}, visiblePart);
    test::pumpBriefly(3);
    EXPECT_TRUE(partly->hasFocus());
    EXPECT_EQ(bar()->value(), 0);

    // Page Down and Up, pressed on the focused row, which leaves them alone, move the page.
    key(Qt::Key_PageDown);
    EXPECT_GT(bar()->value(), 0);
    key(Qt::Key_PageUp);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_TRUE(partly->hasFocus());
}

}  // namespace
}  // namespace brevanto
