// The reading order of a view's controls, whatever the order they were made
// in: box layouts from their leading end (also one laid out backwards), grids
// and forms row by row, rows a view places itself by where they stand, a
// scroll area's page, and a time field added later (one stop, though its
// text takes the focus). Chained so, Tab walks them in that order and
// Shift+Tab backwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Views/Components/PageScrollArea.h"
#include "BrevantoApp/Views/Components/ReadingOrder.h"
#include "BrevantoApp/Views/TabOrderTestSupport.h"

namespace brevanto {
namespace {

class ReadingOrderTest : public Theme::test::ThemeFixture {};

// The controls' names, a control reached twice in a row (a time field's
// hours, then its minutes) once.
std::vector<std::string> names(const std::vector<QWidget*>& widgets) {
    std::vector<std::string> list;
    for (QWidget* w : widgets) {
        if (list.empty() || list.back() != w->objectName().toStdString()) list.push_back(w->objectName().toStdString());
    }
    return list;
}

TEST_F(ReadingOrderTest, TabFollowsTheLayoutsNotTheOrderTheControlsWereMade) {
    QWidget window;
    window.resize(500, 700);
    auto* column = new QVBoxLayout(&window);
    const auto button = [](const char* name, QWidget* parent) {
        auto* b = new QPushButton(QString::fromLatin1(name), parent);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };

    // Made last to first: a header row; and a row laid out from the right,
    // its first control at the right end.
    auto* header = new QHBoxLayout();
    auto* backwards = new QBoxLayout(QBoxLayout::RightToLeft);
    column->addLayout(header);
    column->addLayout(backwards);
    QPushButton* headerTrailing = button("header trailing", &window);
    QPushButton* headerLeading = button("header leading", &window);
    header->addWidget(headerLeading);
    header->addWidget(headerTrailing);
    backwards->addWidget(button("backwards right", &window));
    backwards->addWidget(button("backwards left", &window));

    // A grid filled out of order, and a form.
    auto* grid = new QGridLayout();
    column->addLayout(grid);
    grid->addWidget(button("grid 2,2", &window), 1, 1);
    grid->addWidget(button("grid 1,1", &window), 0, 0);
    grid->addWidget(button("grid 2,1", &window), 1, 0);
    grid->addWidget(button("grid 1,2", &window), 0, 1);
    auto* form = new QFormLayout();
    column->addLayout(form);
    form->addRow(button("form label", &window), button("form field", &window));

    // A page of rows the view places itself, in a scroll area; made bottom first.
    QScrollArea* area = makePageScrollArea(&window);
    area->setObjectName(QStringLiteral("area"));
    auto* rows = new QWidget();
    rows->setMinimumHeight(120);
    for (int i = 2; i >= 0; --i) {
        QPushButton* row = button(i == 0 ? "row 1" : i == 1 ? "row 2" : "row 3", rows);
        row->setGeometry(0, 40 * i, 200, 30);
    }
    area->setWidget(rows);
    column->addWidget(area);

    // A time field that arrives later, at the top.
    auto* time = new QTimeEdit(&window);
    time->setObjectName(QStringLiteral("time"));
    column->insertWidget(0, time);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const std::vector<std::string> expected{
        "time",     "header leading", "header trailing", "backwards left", "backwards right",
        "grid 1,1", "grid 1,2",       "grid 2,1",        "grid 2,2",       "form label",
        "form field", "row 1",        "row 2",           "row 3"};
    const std::vector<QWidget*> stops = tabStopsInReadingOrder(&window);
    EXPECT_EQ(names(stops), expected);

    // Chained so, Tab from the last row goes round through them all.
    chainTabOrder(stops);
    QWidget* last = rows->findChild<QPushButton*>(QStringLiteral("row 3"));
    last->setFocus(Qt::TabFocusReason);
    std::vector<std::string> forward = names(test::walkFocus(&window, true));
    forward.push_back("row 3");
    EXPECT_EQ(forward, expected);

    // Shift+Tab the other way round, the time field once.
    std::vector<std::string> backward = names(test::walkFocus(&window, false));
    std::reverse(backward.begin(), backward.end());
    backward.push_back("row 3");
    EXPECT_EQ(backward, expected);
}

}  // namespace
}  // namespace brevanto
