// The theme's own controls, driven as a user drives them: the pop-up picker
// opens its list on a click and a click on an entry picks it once, its closed
// list's entries claim no focus, and it is as wide as its longest entry; the time field takes a typed time and has no
// step arrows; the check box toggles by click and Space and tells assistive
// technologies; the switch slides and only signals the user's changes; the
// text field edits and rings its focus; every control wears the focus ring
// while the keyboard is in use in its window, and not after a click.
// Each is drawn by the theme in both appearances, never by the desktop style.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/BackdropScenePicker.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/ThemedCheckBox.h"
#include "BrevantoApp/Views/Components/ThemedComboBox.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Components/ThemedTextField.h"
#include "BrevantoApp/Views/Components/ThemedSlider.h"
#include "BrevantoApp/Views/Components/ThemedTimeField.h"
#include "BrevantoApp/Views/FocusRingTestSupport.h"
#include "BrevantoApp/Views/ThemedControlsTestSupport.h"
#include "Support/RuntimeTestSupport.h"

namespace brevanto {
namespace {

class ThemedControls : public Theme::test::ThemeFixture {
protected:
    void SetUp() override {
        ThemeFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(360, 320);
        column = new QVBoxLayout(window.get());
    }
    void TearDown() override {
        window.reset();
        ThemeFixture::TearDown();
    }
    template <typename T>
    T* add(T* control) {
        column->addWidget(control);
        return control;
    }
    void show() {
        column->addStretch(1);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    static QAccessibleInterface* a11y(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }
    // Relative luminance of a pixel, 0 black to 1 white.
    static double luminance(QRgb pixel) { return Theme::relativeLuminance(qRed(pixel) / 255.0, qGreen(pixel) / 255.0, qBlue(pixel) / 255.0); }

    std::unique_ptr<QWidget> window;
    QVBoxLayout* column = nullptr;
};

TEST_F(ThemedControls, APickerOpensItsListOnAClickAndAClickOnAnEntryPicksItOnce) {
    auto* picker = add(new ThemedComboBox());
    picker->addItems({QStringLiteral("Hottest sensor"), QStringLiteral("CPU"), QStringLiteral("GPU")});
    show();
    QSignalSpy activated(picker, &QComboBox::activated);

    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
    QWidget* popup = picker->popupWindow();
    ASSERT_TRUE(popup->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(popup));
    QAbstractItemView* list = picker->view();
    ASSERT_EQ(list->model()->rowCount(), 3);
    const QRect entry = list->visualRect(list->model()->index(2, 0));
    ASSERT_FALSE(entry.isEmpty());
    // The pointer moves onto the entry, which lights up, and clicks it.
    QTest::mouseMove(list->viewport(), entry.center());
    EXPECT_EQ(list->currentIndex().row(), 2);
    // Every entry has room for its text in the picker's font.
    EXPECT_GE(entry.height(), QFontMetrics(picker->font()).height());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());

    EXPECT_FALSE(popup->isVisible());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 2);
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_EQ(picker->currentText(), QStringLiteral("GPU"));

    // Showing a choice tells nobody; the keys pick as before, each pick once.
    picker->setCurrentIndex(0);
    EXPECT_EQ(activated.count(), 1);
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker, Qt::Key_Down);
    ASSERT_EQ(activated.count(), 2);
    EXPECT_EQ(activated.at(1).at(0).toInt(), 1);
    // Escape closes an open list without a pick.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(activated.count(), 2);
    EXPECT_EQ(picker->currentIndex(), 1);
}

// Only the focused node reports the focus: once the list closed, by a pick
// or by Escape, none of its entries claims it beside the picker that has it,
// nor after Tab moves on to another control.
TEST_F(ThemedControls, AClosedPickersEntriesReportNoFocus) {
    auto* picker = add(new ThemedComboBox());
    picker->addItems({QStringLiteral("Hottest sensor"), QStringLiteral("CPU"), QStringLiteral("GPU")});
    auto* field = add(new ThemedTextField());
    show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto focusedNodes = [&] {
        std::vector<QObject*> found;
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            if (node == nullptr) return;
            if (node->state().focused) found.push_back(node->object());
            for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
        };
        walk(a11y(window.get()));
        return found;
    };
    picker->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focusedNodes(), std::vector<QObject*>{picker});

    struct Close {
        const char* how;
        std::vector<Qt::Key> keys;
    };
    for (const Close& close : {Close{"a pick", {Qt::Key_Down, Qt::Key_Return}}, Close{"Escape", {Qt::Key_Escape}}}) {
        SCOPED_TRACE(close.how);
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        ASSERT_TRUE(picker->popupWindow()->isVisible());
        for (const Qt::Key key : close.keys) QTest::keyClick(picker->view(), key);
        ASSERT_FALSE(picker->popupWindow()->isVisible());
        // Offscreen nothing hands the window the keyboard back as a window manager does.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        test::pumpBriefly(3);
        ASSERT_EQ(QApplication::focusWidget(), picker);
        EXPECT_EQ(focusedNodes(), std::vector<QObject*>{picker});
    }
    QTest::keyClick(window.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(focusedNodes(), std::vector<QObject*>{field});
}

TEST_F(ThemedControls, APickerIsDrawnByTheThemeClosedAndOpenInBothAppearances) {
    auto* picker = add(new ThemedComboBox());
    picker->addItems({QStringLiteral("Hottest sensor"), QStringLiteral("CPU")});
    picker->setPlaceholderText(QStringLiteral("Held"));
    show();
    for (const bool dark : {false, true}) {
        appearance_->setDark(dark);
        SCOPED_TRACE(dark ? "dark" : "light");
        // Closed: the current entry on the faint face, the chevron at the trailing edge.
        const QImage closed = picker->grab().toImage();
        const QRgb ground = closed.pixel(QPoint(int(picker->faceRect().left()) + 3, closed.height() / 2));
        EXPECT_LT(qAlpha(ground), 80) << "a faint face, not the desktop's opaque button";
        EXPECT_TRUE(picker->chevronRect().right() > picker->width() / 2);
        // A placeholder shows when nothing is current.
        picker->setCurrentIndex(-1);
        EXPECT_EQ(picker->currentText(), QString());
        picker->setCurrentIndex(0);

        // Open: the theme's card surface, with the text in contrast on it.
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        QWidget* popup = picker->popupWindow();
        ASSERT_TRUE(popup->isVisible());
        const QImage list = popup->grab().toImage();
        const QColor surface = Theme::cardBackground().resolve(dark);
        // Below the last entry's row, inside the edge: the surface itself.
        const QRect last = picker->view()->visualRect(picker->view()->model()->index(1, 0));
        const QPoint below = picker->view()->viewport()->mapTo(popup, QPoint(last.center().x(), last.bottom() + 3));
        const QRgb at = list.pixel(QPoint(below.x(), std::min(below.y(), list.height() - 3)));
        EXPECT_NEAR(qRed(at), surface.red(), 6);
        EXPECT_NEAR(qGreen(at), surface.green(), 6);
        EXPECT_NEAR(qBlue(at), surface.blue(), 6);
        // The entries' ink stands out of the surface.
        double inkContrast = 1;
        const QRect row = picker->view()->visualRect(picker->view()->model()->index(1, 0));
        const QPoint origin = picker->view()->viewport()->mapTo(popup, row.topLeft());
        for (int y = origin.y(); y < origin.y() + row.height(); ++y) {
            for (int x = origin.x(); x < origin.x() + row.width(); ++x) {
                const double l = luminance(list.pixel(x, y));
                const double s = luminance(surface.rgb());
                inkContrast = std::max(inkContrast, Theme::contrastRatio(l, s));
            }
        }
        EXPECT_GT(inkContrast, 7.0);
        QTest::keyClick(picker->view(), Qt::Key_Escape);
        EXPECT_FALSE(popup->isVisible());
    }
}

// Where ink lies in `row` of `list`'s grab: the columns whose pixels stand
// out 1.5:1 from the row's own ground (the surface, or the highlight behind
// the entry), as runs of columns [first, last]; the ends of the row (the
// popup's edge, the highlight's rounded ends) left out.
std::vector<std::pair<int, int>> inkRuns(const QImage& list, const QRect& entry) {
    const QRect row = entry.intersected(list.rect());
    const QRgb ground = list.pixel(row.left() + 6, row.center().y());
    const auto lum = [](QRgb p) { return Theme::relativeLuminance(qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0); };
    std::vector<std::pair<int, int>> runs;
    for (int x = row.left() + 6; x <= row.right() - 6; ++x) {
        bool ink = false;
        for (int y = row.top() + 3; y <= row.bottom() - 3 && !ink; ++y) {
            ink = Theme::contrastRatio(lum(list.pixel(x, y)), lum(ground)) > 1.5;
        }
        if (!ink) continue;
        if (!runs.empty() && runs.back().second == x - 1) {
            runs.back().second = x;
        } else {
            runs.emplace_back(x, x);
        }
    }
    return runs;
}

// Open, the list holds every entry whole, however narrow the picker and
// wherever it stands on the screen, and stays on the screen; the check mark
// of the current entry has a column of its own, so every entry's text starts
// at one edge, checked or not, highlighted or not, and the mark never
// touches it.
TEST_F(ThemedControls, APickersListHoldsEveryEntryWholeWithTheCheckInAColumnOfItsOwn) {
    const QString longest = QStringLiteral("Thunderbolt Right Proximity of the Second Display Adapter Board");
    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addStretch(1);
    auto* picker = new ThemedComboBox(row);
    picker->addItems({QStringLiteral("CPU Core Average"), QStringLiteral("CPU Core 1"), longest});
    picker->setMaximumWidth(140);
    rowLayout->addWidget(picker);
    add(row);
    show();
    QWidget* popup = picker->popupWindow();
    QAbstractItemView* list = picker->view();
    // The window at the screen's right edge: the list, wider than the picker, moves left to stay on it.
    const QRect screen = window->screen()->availableGeometry();
    window->move(screen.right() + 1 - window->frameGeometry().width(), screen.top());
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        QTest::mouseMove(picker, picker->rect().center());
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        ASSERT_TRUE(popup->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        EXPECT_TRUE(screen.contains(popup->geometry())) << "the list stays on the screen";
        for (int i = 0; i < picker->count(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            EXPECT_LE(list->itemDelegate()->sizeHint(QStyleOptionViewItem(), index).width(), list->viewport()->width())
                << "the list cuts " << picker->itemText(i).toStdString();
        }
        // The current entry checked and left alone; the pointer on the next one.
        QTest::mouseMove(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
        ASSERT_EQ(list->currentIndex().row(), 1);
        const QImage image = popup->grab().toImage();
        const auto rowIn = [&](int i) {
            const QRect r = list->visualRect(list->model()->index(i, 0));
            return QRect(list->viewport()->mapTo(popup, r.topLeft()), r.size());
        };
        const std::vector<std::pair<int, int>> checked = inkRuns(image, rowIn(0));
        ASSERT_GE(checked.size(), 2u) << "a check mark, then the entry";
        for (const int other : {1, 2}) {
            const std::vector<std::pair<int, int>> plain = inkRuns(image, rowIn(other));
            ASSERT_FALSE(plain.empty());
            // "CPU …" and "Thunderbolt …" begin on a vertical stroke each, as does the checked entry.
            EXPECT_NEAR(plain.front().first, checked[1].first, 1) << "entry " << other << " starts elsewhere";
            EXPECT_LT(plain.front().first, rowIn(other).left() + 40);
        }
        EXPECT_GE(checked[1].first - checked[0].second, 4) << "the mark keeps apart from the text";
        QTest::keyClick(list, Qt::Key_Escape);
        ASSERT_FALSE(popup->isVisible());
    }
}

// One entry is highlighted at a time: the current one as the list opens,
// also where the pointer, resting, ends up over another; then the one the
// arrow keys move to. A list taller than the screen scrolls under strips
// drawn on the list's own surface, each with a chevron, never the desktop
// style's grey.
TEST_F(ThemedControls, APickersListHighlightsOneEntryAndScrollsUnderThemedStrips) {
    auto* picker = add(new ThemedComboBox());
    for (int i = 1; i <= 80; ++i) picker->addItem(QStringLiteral("Sensor %1").arg(i));
    picker->setCurrentIndex(picker->count() - 1);
    show();
    QWidget* popup = picker->popupWindow();
    QAbstractItemView* list = picker->view();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        const QColor surface = Theme::cardBackground().resolve(dark);
        const QColor highlight = Theme::accentUnderWhiteText(Theme::accent());
        QTest::mouseMove(picker, picker->rect().center());
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        ASSERT_TRUE(popup->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        const auto highlighted = [&] {
            const QImage image = popup->grab().toImage();
            std::vector<int> rows;
            for (int i = 0; i < picker->count(); ++i) {
                const QRect r = list->visualRect(list->model()->index(i, 0));
                const QPoint at = list->viewport()->mapTo(popup, QPoint(r.left() + 6, r.center().y()));
                if (!list->viewport()->rect().contains(r.center()) || !image.rect().contains(at)) continue;
                const QColor c = image.pixelColor(at);
                if (std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
                        std::abs(c.blue() - highlight.blue()) < 12) {
                    rows.push_back(i);
                }
            }
            return rows;
        };
        // The list stands where the screen ends, its last entry (the current one) not under the pointer.
        ASSERT_FALSE(list->visualRect(list->currentIndex()).contains(list->viewport()->mapFromGlobal(QCursor::pos())));
        EXPECT_EQ(highlighted(), std::vector<int>{picker->count() - 1});
        QTest::keyClick(list, Qt::Key_Up);
        EXPECT_EQ(highlighted(), std::vector<int>{picker->count() - 2});

        // Scrolled to its end, the list shows the strip at its top.
        QWidget* strip = nullptr;
        for (QWidget* child : popup->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && child != list && child->y() < popup->height() / 2 && child->height() > 0 &&
                child->width() > popup->width() / 2) {
                strip = child;
            }
        }
        ASSERT_NE(strip, nullptr);
        const QImage image = popup->grab().toImage();
        const QRect area(strip->pos(), strip->size());
        double mark = 1;
        for (int y = area.top() + 1; y <= area.bottom(); ++y) {
            // Beside the chevron: the surface itself.
            const QColor side = image.pixelColor(area.left() + 12, y);
            EXPECT_NEAR(side.red(), surface.red(), 4) << "y " << y;
            EXPECT_NEAR(side.green(), surface.green(), 4) << "y " << y;
            EXPECT_NEAR(side.blue(), surface.blue(), 4) << "y " << y;
            for (int x = area.center().x() - 8; x <= area.center().x() + 8; ++x) {
                mark = std::max(mark, Theme::contrastRatio(luminance(image.pixel(x, y)), luminance(surface.rgb())));
            }
        }
        EXPECT_GE(mark, 3.0) << "a chevron on the strip";
        QTest::keyClick(list, Qt::Key_Escape);
        ASSERT_FALSE(popup->isVisible());
    }
}

// A picker is as wide as its longest entry (or its placeholder), as a pop-up
// button is: at that width every entry shows whole, in each font the views
// give it; in a row with room it keeps that width as its entries change, and
// only a row narrower than that cuts the entry shown, with an ellipsis.
TEST_F(ThemedControls, APickerIsAsWideAsItsLongestEntryAndCutsOnlyWhenSqueezed) {
    const QStringList lists[] = {
        {"Off", "Temperature", "Fan speed", "Temperature & fan speed", "Hottest Sensor"},
        {"Control temperature", "Hottest Sensor", "CPU Core Average", "CPU Performance", "CPU Efficiency",
         "GPU Average"},
        {"1 min", "2 min", "5 min", "10 min", "15 min", "30 min"},
        {"SSD", "Thunderbolt Right Proximity", "Power Manager Die Average", "CPU Efficiency Core 4"},
    };
    for (const QFont& font : {Theme::rowLabel(), Theme::captionRole(), Theme::controlDetail()}) {
        for (const QStringList& entries : lists) {
            SCOPED_TRACE((font.family() + ' ' + QString::number(font.pixelSize()) + ": " + entries.join(", "))
                             .toStdString());
            ThemedComboBox picker(font);
            picker.addItems(entries);
            picker.resize(picker.sizeHint());
            for (int i = 0; i < picker.count(); ++i) {
                picker.setCurrentIndex(i);
                EXPECT_EQ(picker.shownText().toStdString(), entries[i].toStdString());
            }
            picker.setPlaceholderText(entries.back() + " held");
            picker.setCurrentIndex(-1);
            picker.resize(picker.sizeHint());
            EXPECT_EQ(picker.shownText().toStdString(), (entries.back() + " held").toStdString());
            EXPECT_LE(picker.minimumSizeHint().width(), picker.sizeHint().width());
        }
    }

    // In a row with room to spare: as wide as the longest entry, following
    // the entries as they come; squeezed, it cuts the entry shown.
    auto* row = new QWidget();
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* picker = new ThemedComboBox(row);
    picker->addItems({QStringLiteral("CPU"), QStringLiteral("GPU")});
    rowLayout->addWidget(picker);
    rowLayout->addStretch(1);
    add(row);
    show();
    const int narrow = picker->width();
    const QString longest = QStringLiteral("Control temperature of the hottest sensor");
    picker->addItem(longest);
    picker->setCurrentIndex(2);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();  // the row lays out anew
    EXPECT_GT(picker->width(), narrow);
    EXPECT_EQ(picker->width(), picker->sizeHint().width());
    EXPECT_EQ(picker->shownText().toStdString(), longest.toStdString());
    picker->resize(picker->width() - 40, picker->height());
    EXPECT_NE(picker->shownText().toStdString(), longest.toStdString());
    EXPECT_TRUE(picker->shownText().endsWith(QChar(0x2026))) << picker->shownText().toStdString();
}

TEST_F(ThemedControls, ATimeFieldTakesATypedTimeAndHasNoStepArrows) {
    auto* field = add(new ThemedTimeField());
    field->setDisplayFormat(QStringLiteral("HH:mm"));
    field->setTime(QTime(22, 0));
    show();
    EXPECT_EQ(field->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QSignalSpy changed(field, &QTimeEdit::timeChanged);

    // Where the desktop's arrows would be, a click steps nothing.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 6, 6));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 6, field->height() - 6));
    EXPECT_EQ(field->time(), QTime(22, 0));

    // Reached with Tab, its first section is chosen; the time is typed over it.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, QStringLiteral("07:45"));
    EXPECT_EQ(field->time(), QTime(7, 45)) << field->time().toString().toStdString() << " " << field->text().toStdString();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(changed.back().at(0).toTime(), QTime(7, 45));
    // The arrow keys still step the section under the cursor.
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->time(), QTime(7, 46)) << field->time().toString().toStdString();
}

TEST_F(ThemedControls, ACheckBoxTogglesByClickAndSpaceAndTellsAssistiveTechnologies) {
    auto* box = add(new ThemedCheckBox(QStringLiteral("Also show this on the Dashboard and menu bar")));
    box->setWrapWidth(160);
    auto* other = add(new ThemedTextField());
    show();
    // The focus away from the box, where the window's opening put it.
    other->setFocus(Qt::OtherFocusReason);
    QSignalSpy clicked(box, &QAbstractButton::clicked);
    // The text wraps within the width, and a click on it toggles too.
    EXPECT_LE(box->sizeHint().width(), 160);
    EXPECT_GT(box->sizeHint().height(), 2 * QFontMetrics(box->font()).height() - 2);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 20, box->height() - 6));
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, box->boxRect().center().toPoint());
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(clicked.count(), 2);
    // A click does not ring; Tab does, and Space toggles.
    EXPECT_FALSE(test::ringShows(box));
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(box->hasFocus());
    EXPECT_TRUE(test::ringShows(box));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(clicked.count(), 3);

    QAccessibleInterface* face = a11y(box);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::CheckBox);
    EXPECT_EQ(face->text(QAccessible::Name), box->text());
    EXPECT_TRUE(face->state().checkable);
    EXPECT_TRUE(face->state().checked);
    box->setChecked(false);
    EXPECT_FALSE(a11y(box)->state().checked);

    // On: the accent fills the box; off: only its edge is drawn.
    box->setChecked(true);
    const QColor accent = Theme::accent();
    const QRgb on = box->grab().toImage().pixel(box->boxRect().topLeft().toPoint() + QPoint(2, 8));
    EXPECT_NEAR(qRed(on), accent.red(), 12);
    EXPECT_NEAR(qGreen(on), accent.green(), 12);
    EXPECT_NEAR(qBlue(on), accent.blue(), 12);
}

TEST_F(ThemedControls, ASwitchSlidesOnTheUsersClickAndShowsAStateSilently) {
    auto* toggle = add(new ThemedSwitch(QStringLiteral("Start at login")));
    show();
    QSignalSpy clicked(toggle, &QAbstractButton::clicked);
    EXPECT_EQ(toggle->knobPosition(), 0.0);
    // The whole row takes the click, the text too.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
    EXPECT_TRUE(toggle->isChecked());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_TRUE(toggle->isAnimating());
    clock_->advance(std::chrono::seconds(1));
    toggle->tick();
    EXPECT_EQ(toggle->knobPosition(), 1.0);
    // showState() moves the knob at once and signals nothing.
    toggle->showState(false);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->knobPosition(), 0.0);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(a11y(toggle)->role(), QAccessible::CheckBox);
    EXPECT_EQ(a11y(toggle)->text(QAccessible::Name), QStringLiteral("Start at login"));
    // A fixed size policy keeps it at its own size, the track after the text.
    toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    EXPECT_EQ(toggle->minimumSizeHint(), toggle->sizeHint());
}

TEST_F(ThemedControls, ATextFieldEditsAndRingsItsFocusInTheAccent) {
    auto* field = add(new ThemedTextField());
    field->setPlaceholderText(QStringLiteral("Mode name"));
    auto* other = add(new ThemedTextField());
    show();
    QSignalSpy edited(field, &QLineEdit::textEdited);
    other->setFocus(Qt::OtherFocusReason);
    const QPoint ringAt(ThemedField::ringMargin + int(ThemedField::cornerRadius) + 6, 1);
    const QRgb before = field->grab().toImage().pixel(ringAt);
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("Gaming"));
    EXPECT_EQ(field->text(), QStringLiteral("Gaming"));
    EXPECT_EQ(edited.count(), 6);
    const QRgb focused = field->grab().toImage().pixel(ringAt);
    EXPECT_NE(before, focused);
    EXPECT_GT(qAlpha(focused), 100);
    // The text in the theme's primary colour for each appearance, on no ground of its own.
    for (const bool dark : {false, true}) {
        appearance_->setDark(dark);
        field->grab();
        EXPECT_EQ(field->palette().color(QPalette::Text), Theme::primary().resolve(dark));
        EXPECT_EQ(field->palette().color(QPalette::Base).alpha(), 0);
    }
}

// Each hand-drawn control wears its focus ring while the keyboard is in use in
// its window, whatever moved the focus there: Tab, a shortcut, the program, a
// window or sheet opening, a menu closing. After a mouse press none does until
// the next key (a shortcut's focus is a key's, by Qt's own rule); a key
// pressed while it has the focus shows its ring at once.
TEST_F(ThemedControls, EveryControlWearsTheRingWhileTheKeyboardIsInUse) {
    auto* anchor = add(new ThemedTextField());
    auto* picker = add(new ThemedComboBox());
    picker->addItems({QStringLiteral("Hottest sensor"), QStringLiteral("CPU")});
    auto* segments =
        add(new SegmentedPicker(QStringLiteral("Period"), {QStringLiteral("Live"), QStringLiteral("Today")}));
    const std::vector<std::pair<const char*, QWidget*>> controls{
        {"plain button", add(new CCActionButton(QStringLiteral("Refresh"), false))},
        {"prominent button", add(new CCActionButton(QStringLiteral("Install Helper"), true))},
        {"picker", picker},
        {"check box", add(new ThemedCheckBox(QStringLiteral("Also on the Dashboard")))},
        {"switch", add(new ThemedSwitch(QStringLiteral("Start at login")))},
        {"slider", add(new ThemedSlider(Qt::Horizontal))},
        {"control-centre slider", add(new CCSliderTrack("fan.fill"))},
        {"segment", segments->segment(1)},
        {"backdrop swatch", add(new BackdropSceneSwatch(BackdropScene::space, false))},
    };
    show();
    const struct {
        Qt::FocusReason reason;
        const char* name;
        bool ringAfterAClick;
    } reasons[] = {
        {Qt::TabFocusReason, "Tab", false},
        {Qt::BacktabFocusReason, "Shift-Tab", false},
        {Qt::ShortcutFocusReason, "a shortcut", true},
        {Qt::OtherFocusReason, "the program", false},
        {Qt::ActiveWindowFocusReason, "a window or sheet opening", false},
        {Qt::PopupFocusReason, "a menu closing", false},
        {Qt::MenuBarFocusReason, "the menu bar", false},
        {Qt::MouseFocusReason, "a click", false},
    };
    const struct {
        const char* name;
        std::function<void()> give;
        bool ring;
    } inputs[] = {
        {"after a key", [&] { test::pressAKeyIn(*anchor); }, true},
        {"after a click", [&] { QTest::mouseClick(anchor, Qt::LeftButton); }, false},
    };
    for (const auto& [name, control] : controls) {
        const FocusRing* ring = FocusRing::of(control);
        ASSERT_NE(ring, nullptr) << name;
        for (const auto& input : inputs) {
            for (const auto& r : reasons) {
                SCOPED_TRACE(std::string(name) + ", " + input.name + ", focus by " + r.name);
                anchor->setFocus(Qt::OtherFocusReason);
                input.give();
                control->setFocus(r.reason);
                ASSERT_TRUE(control->hasFocus());
                EXPECT_EQ(ring->shows(), input.ring || r.ringAfterAClick);
            }
        }
        // Focused after a click, a key pressed there shows the ring.
        QTest::keyClick(control, Qt::Key_Shift);
        EXPECT_FALSE(ring->shows()) << name << ": a modifier alone is no key in use";
        test::pressAKeyIn(*control);
        EXPECT_TRUE(ring->shows()) << name;
        anchor->setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(ring->shows()) << name << ": no ring without the focus";
    }
    // A field one types in shows where the typing goes, a click's focus too.
    QTest::mouseClick(anchor, Qt::LeftButton);
    EXPECT_TRUE(test::ringShows(anchor));
}

// A focus that only comes back brings the ring the window's last input
// gives: the window active again keeps its own (a click: none; a key: the
// ring); a menu over the control is part of the window, so a key that closes
// it (Escape) shows the ring and a click in it hides it; a window closed and
// opened again takes the last input as it opens.
TEST_F(ThemedControls, AFocusThatComesBackWearsTheRingTheLastInputGives) {
    auto* button = add(new CCActionButton(QStringLiteral("Refresh"), false));
    auto* other = add(new ThemedTextField());
    show();
    QWidget elsewhere;
    elsewhere.resize(120, 80);
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    QApplication::setActiveWindow(window.get());

    const auto otherWindow = [&] {
        QApplication::setActiveWindow(&elsewhere);
        EXPECT_FALSE(button->hasFocus());
        QApplication::setActiveWindow(window.get());
    };
    const auto menuOverIt = [&](bool byKey) {
        QMenu menu(button);
        QAction* pin = menu.addAction(QStringLiteral("Pin"));
        menu.popup(button->mapToGlobal(QPoint(0, button->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        if (byKey) {
            QTest::keyClick(&menu, Qt::Key_Escape);
        } else {
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(pin).center());
        }
        EXPECT_FALSE(menu.isVisible());
    };
    // The button alone takes the focus as the window opens again.
    const auto closedAndOpened = [&] {
        window->hide();
        QCoreApplication::processEvents();
        other->setEnabled(false);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        other->setEnabled(true);
    };
    const struct {
        const char* name;
        std::function<void()> away;
        bool ringAfterAClick;
        bool ringAfterTab;
    } ways[] = {
        {"another window in between", otherWindow, false, true},
        {"a menu over it closed by Escape", [&] { menuOverIt(true); }, true, true},
        {"a menu over it, an entry clicked", [&] { menuOverIt(false); }, false, false},
        {"its window closed and opened again", closedAndOpened, false, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        other->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_FALSE(test::ringShows(button));
        way.away();
        ASSERT_TRUE(button->hasFocus());
        EXPECT_EQ(test::ringShows(button), way.ringAfterAClick) << "focused by a click";

        other->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(button->hasFocus());
        ASSERT_TRUE(test::ringShows(button));
        way.away();
        ASSERT_TRUE(button->hasFocus());
        EXPECT_EQ(test::ringShows(button), way.ringAfterTab) << "reached by the keyboard";
    }
}

// A drop-down closing gives the focus back to its picker: opened and closed
// by the keyboard it wears a ring that stands out 3:1 from the glass; clicked
// open and an entry clicked, none.
TEST_F(ThemedControls, APickerKeepsItsRingWhenItsListCloses) {
    auto* other = add(new ThemedTextField());
    auto* picker = add(new ThemedComboBox());
    picker->addItems({QStringLiteral("Hottest sensor"), QStringLiteral("CPU")});
    show();
    QWidget* popup = picker->popupWindow();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        other->setFocus(Qt::OtherFocusReason);
        const QImage plain = test::renderOn(*picker, test::ringGround(dark));

        QTest::keyClick(other, Qt::Key_Tab);
        ASSERT_TRUE(picker->hasFocus());
        QTest::keyClick(picker, Qt::Key_Space);
        ASSERT_TRUE(popup->isVisible());
        QTest::keyClick(picker->view(), Qt::Key_Escape);
        ASSERT_FALSE(popup->isVisible());
        ASSERT_TRUE(picker->hasFocus());
        EXPECT_TRUE(test::ringShows(picker));
        // Along the top edge, past the corners, every column of the ring's margin changes 3:1.
        const QImage ringed = test::renderOn(*picker, test::ringGround(dark));
        const int corner = int(ThemedComboBox::cornerRadius) + ThemedComboBox::ringMargin;
        EXPECT_GE(test::weakestColumn(plain, ringed, corner, picker->width() - 1 - corner,
                                      {0, ThemedComboBox::ringMargin - 1}),
                  3.0);

        other->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(picker, Qt::LeftButton, {}, picker->rect().center());
        ASSERT_TRUE(popup->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        // The other entry: the one shown lies under the pointer, where the
        // list takes no release so soon after the press that opened it.
        QAbstractItemView* list = picker->view();
        const QPoint entry = list->visualRect(list->model()->index(1 - picker->currentIndex(), 0)).center();
        QTest::mouseMove(list->viewport(), entry);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry);
        ASSERT_FALSE(popup->isVisible());
        ASSERT_TRUE(picker->hasFocus());
        EXPECT_FALSE(test::ringShows(picker));
        // Nothing in the ring's margin stands out from how it was without the
        // focus (the face under the pointer is a touch firmer).
        const QRect margin(0, 0, picker->width(), ThemedComboBox::ringMargin);
        EXPECT_LT(test::strongestChange(plain, test::renderOn(*picker, test::ringGround(dark)), margin), 1.5);
    }
}

TEST_F(ThemedControls, TheDesktopDrawnControlCheckFindsStockControls) {
    auto* themed = new QWidget();
    auto* row = new QHBoxLayout(themed);
    row->addWidget(new ThemedComboBox());
    row->addWidget(new ThemedTimeField());
    row->addWidget(new ThemedTextField());
    row->addWidget(new ThemedCheckBox(QStringLiteral("Box")));
    row->addWidget(new ThemedSwitch(QStringLiteral("Switch")));
    add(themed);
    EXPECT_EQ(test::desktopDrawnControls(window.get()), QStringList());
    add(new QComboBox());
    add(new QTimeEdit());
    add(new QLineEdit());
    add(new QCheckBox(QStringLiteral("Plain")));
    add(new QPushButton(QStringLiteral("Plain")));
    // The stock time field's own text field counts too.
    EXPECT_EQ(test::desktopDrawnControls(window.get()).size(), 6) << test::desktopDrawnControls(window.get()).join('\n').toStdString();
}

}  // namespace
}  // namespace brevanto
