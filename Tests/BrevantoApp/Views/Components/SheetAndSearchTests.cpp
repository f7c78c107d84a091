// The confirmation sheet (title, message, Cancel and a red action, Escape
// and Return, readable in both appearances), the wrapping label its texts are
// set in (line breaks kept), and the search field (typing, its clear button,
// Escape), used as a user uses them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

#include "BrevantoApp/Theme/EnvironmentValues.h"
#include "BrevantoApp/Theme/ThemeTestSupport.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/ConfirmationSheet.h"
#include "BrevantoApp/Views/Components/OwnedDialog.h"
#include "BrevantoApp/Views/Components/SearchField.h"
#include "BrevantoApp/Views/Components/SheetBackdrop.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/WrappingLabel.h"
#include "BrevantoApp/Views/FocusRingTestSupport.h"
#include "BrevantoApp/Views/WholeTextTestSupport.h"
#include "Support/RuntimeTestSupport.h"

namespace brevanto {
namespace {

double contrast(const QColor& a, const QColor& b) {
    return Theme::contrastRatio(Theme::relativeLuminance(a.redF(), a.greenF(), a.blueF()),
                                Theme::relativeLuminance(b.redF(), b.greenF(), b.blueF()));
}

class ConfirmationSheetTest : public Theme::test::ThemeFixture {
protected:
    void SetUp() override {
        ThemeFixture::SetUp();
        owner = std::make_unique<QWidget>();
        owner->resize(500, 400);
        owner->show();
    }
    void TearDown() override {
        owner.reset();
        test::pumpBriefly(3);
        ThemeFixture::TearDown();
    }
    // A sheet over the owner, opened as the views open it; watched for deletion.
    ConfirmationSheet* open(const QString& title = QStringLiteral("Delete this mode?")) {
        auto* sheet = new ConfirmationSheet(title, QStringLiteral("\u201C<b>Quiet</b>\u201D will be removed."),
                                            QStringLiteral("Delete"), owner.get());
        watched = sheet;
        openOwnedDialog(*sheet);
        test::pumpBriefly(3);
        return sheet;
    }

    std::unique_ptr<QWidget> owner;
    QPointer<ConfirmationSheet> watched;
};

// Escape and Return (Cancel is the default) keep things as they are; only the
// action accepts. The sheet is modal to its owner's window and goes when closed.
TEST_F(ConfirmationSheetTest, EscapeAndReturnCancelOnlyTheActionConfirms) {
    struct Case {
        const char* what;
        std::function<void(ConfirmationSheet&)> act;
        int result;
    };
    const Case cases[] = {
        {"Escape", [](ConfirmationSheet& s) { QTest::keyClick(&s, Qt::Key_Escape); }, QDialog::Rejected},
        {"Return", [](ConfirmationSheet& s) { QTest::keyClick(&s, Qt::Key_Return); }, QDialog::Rejected},
        {"Cancel", [](ConfirmationSheet& s) { QTest::mouseClick(s.cancelButton(), Qt::LeftButton); }, QDialog::Rejected},
        {"Delete", [](ConfirmationSheet& s) { QTest::mouseClick(s.actionButton(), Qt::LeftButton); }, QDialog::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConfirmationSheet* sheet = open();
        ASSERT_TRUE(sheet->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), sheet);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->defaultButton(), sheet->cancelButton());
        QSignalSpy finished(sheet, &QDialog::finished);
        c.act(*sheet);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.front().front().toInt(), c.result);
        test::pumpBriefly(3);
        EXPECT_TRUE(watched.isNull()) << "deleted once closed";
    }

    // Made the default, Return presses the action.
    ConfirmationSheet* sheet = open();
    sheet->setActionIsDefault(true);
    QSignalSpy finished(sheet, &QDialog::finished);
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.front().front().toInt(), QDialog::Accepted);
}

// A sheet takes the last input as it opens: opened by the keyboard its
// focused button wears the ring, opened by a click none. Closed, it gives the
// focus back to the control that opened it, ringed by the input that closed
// it: Escape rings it, a click on Cancel does not.
TEST_F(ConfirmationSheetTest, TheSheetsButtonAndThenItsOpenerWearTheRingAfterAKey) {
    auto* opener = new CCActionButton(QStringLiteral("Delete\u2026"), false, owner.get());
    auto* other = new CCActionButton(QStringLiteral("Other"), false, owner.get());
    other->move(0, 40);
    for (auto* b : {opener, other}) {
        b->resize(b->sizeHint());
        b->show();
    }
    QApplication::setActiveWindow(owner.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner.get()));
    const auto byTab = [&] { QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier); };
    const auto byClick = [&] { QTest::mouseClick(opener, Qt::LeftButton); };
    const auto byEscape = [](ConfirmationSheet& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); };
    const auto byCancel = [](ConfirmationSheet& sheet) { QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton); };
    const struct {
        const char* name;
        std::function<void()> focusOpener;
        std::function<void(ConfirmationSheet&)> close;
        bool sheetRing, openerRing;
    } cases[] = {
        {"opened after Tab, closed by Escape", byTab, byEscape, true, true},
        {"opened after Tab, closed by a click on Cancel", byTab, byCancel, true, false},
        {"opened by a click, closed by Escape", byClick, byEscape, false, true},
        {"opened by a click, closed by a click on Cancel", byClick, byCancel, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other->setFocus(Qt::OtherFocusReason);
        c.focusOpener();
        ASSERT_TRUE(opener->hasFocus());
        ConfirmationSheet* sheet = open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        auto* focused = qobject_cast<CCActionButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(sheet->isAncestorOf(focused));
        EXPECT_EQ(test::ringShows(focused), c.sheetRing) << "the sheet's button as it opens";
        c.close(*sheet);
        // Offscreen no window manager hands the owner the keyboard back.
        test::pumpBriefly(3);
        QApplication::setActiveWindow(owner.get());
        ASSERT_TRUE(opener->hasFocus());
        EXPECT_EQ(test::ringShows(opener), c.openerRing) << "the opener once the sheet closed";
    }
}

// Texts are plain and in Inter, on the sheet ground; the buttons are the
// theme's own, the action filled red.
TEST_F(ConfirmationSheetTest, PlainTextsInTheThemeOnTheSheetGround) {
    ConfirmationSheet* sheet = open(QStringLiteral("\u201C<i>a</i>.csv\u201D already exists."));
    EXPECT_EQ(sheet->title(), QStringLiteral("\u201C<i>a</i>.csv\u201D already exists."));
    EXPECT_EQ(sheet->windowTitle(), sheet->title());
    EXPECT_EQ(sheet->message(), QStringLiteral("\u201C<b>Quiet</b>\u201D will be removed."));
    for (QLabel* label : {static_cast<QLabel*>(sheet->titleLabel()), static_cast<QLabel*>(sheet->messageLabel())}) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_TRUE(label->isVisible());
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line shows";
    }
    EXPECT_EQ(sheet->cancelButton()->text(), "Cancel");
    EXPECT_EQ(sheet->actionButton()->text(), "Delete");
    EXPECT_TRUE(sheet->actionButton()->isDestructive());
    EXPECT_FALSE(sheet->cancelButton()->isDestructive());
    for (QWidget* part : std::initializer_list<QWidget*>{sheet->titleLabel(), sheet->messageLabel(),
                                                         sheet->cancelButton(), sheet->actionButton()}) {
        EXPECT_EQ(QFontInfo(part->font()).family(), Theme::textFamily()) << part->metaObject()->className();
    }
    EXPECT_NE(sheet->findChild<SheetBackdrop*>(), nullptr);
    EXPECT_FALSE(sheet->symbol()->isVisible()) << "no symbol unless asked";
    sheet->setSymbol("exclamationmark.triangle.fill", Theme::warningOrange());
    EXPECT_TRUE(sheet->symbol()->isVisible());
}

// A name without spaces longer than the sheet's line (a mode's, a file's, a
// folder's) shows whole in the title and in the message: broken inside the
// name, nothing of it cut at either edge: the text leaves as much ink as on
// one unbroken line.
TEST_F(ConfirmationSheetTest, ALongNameWithoutSpacesShowsWhole) {
    const QString name = QStringLiteral("SuperLongModeNameWithoutAnySpacesOrBreaksAnywhere1234567890");
    auto* sheet = new ConfirmationSheet(
        QStringLiteral("\u201C") + name + QStringLiteral(".csv\u201D already exists. Do you want to replace it?"),
        QStringLiteral("\u201C") + name + QStringLiteral("\u201D will be removed. This can't be undone."),
        QStringLiteral("Delete"), owner.get());
    openOwnedDialog(*sheet);
    test::pumpBriefly(3);
    for (ThemedLabel* label : {sheet->titleLabel(), sheet->messageLabel()}) {
        SCOPED_TRACE(label->text().toStdString());
        ASSERT_GT(QFontMetricsF(label->font()).horizontalAdvance(name), label->width()) << "longer than a line";
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "every line shows";
        EXPECT_LE(label->geometry().right(), sheet->width() - ConfirmationSheet::padding) << "inside the sheet";

        EXPECT_NEAR(test::drawnShareOfText(*label), 1.0, 0.03) << "every glyph drawn";
    }
    sheet->reject();
}

// A line break starts a new line: each paragraph wraps on its own, an empty
// line stays a blank line as tall as a line of text, and a word longer than
// the line still breaks inside. The label asks for the height of every line,
// draws the paragraphs apart, and a screen reader gets the text whole.
class WrappingLabelTest : public Theme::test::ThemeFixture {};

TEST_F(WrappingLabelTest, LineBreaksAreKept) {
    const QString word = QStringLiteral("SuperLongModeNameWithoutAnySpacesOrBreaksAnywhere");
    // Just wide enough for `line`.
    const auto fitting = [](const QString& line) {
        return int(std::ceil(QFontMetricsF(Theme::rowLabel()).horizontalAdvance(line))) + 4;
    };
    struct Case {
        const char* name;
        QString text;
        int width;
        QStringList lines;
    };
    const Case cases[] = {
        {"two paragraphs and a blank line",
         QStringLiteral("Brevanto 0.1.0\n\nWatches the temperatures and steers the fans."), 336,
         {"Brevanto 0.1.0", "", "Watches the temperatures and steers the fans."}},
        {"a short paragraph stays alone on its line",
         QStringLiteral("Delete?\nThe mode and its schedule will be removed."), fitting("The mode and its schedule"),
         {"Delete?", "The mode and its schedule", "will be removed."}},
        {"a word longer than the line", word + QStringLiteral("\nEnd"), 150, {}},
        {"two blank lines", QStringLiteral("One\n\n\nTwo"), 200, {"One", "", "", "Two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrappingLabel label(c.text, Theme::rowLabel(), Theme::primary());
        label.setFixedWidth(c.width);
        label.setFixedHeight(label.heightForWidth(c.width));
        const QStringList lines = label.lines(c.width);
        if (c.lines.isEmpty()) {
            // The word in pieces, each no wider than the line, then its own line.
            ASSERT_GE(lines.size(), 3);
            EXPECT_EQ(lines.mid(0, lines.size() - 1).join(QString()), word);
            EXPECT_EQ(lines.back(), "End");
            for (const QString& line : lines) {
                EXPECT_LE(QFontMetricsF(label.font()).horizontalAdvance(line), c.width) << line.toStdString();
            }
        } else {
            EXPECT_EQ(lines, c.lines) << lines.join(QStringLiteral(" | ")).toStdString();
        }

        // Every line, the blank ones too, takes the height of a one-line text.
        const int lineHeight =
            WrappingLabel(QStringLiteral("X"), label.font(), Theme::primary()).heightForWidth(c.width);
        EXPECT_EQ(label.heightForWidth(c.width), lines.size() * lineHeight);

        // Where blank lines part the paragraphs, the ink falls into one band
        // for each, a gap of at least a line between them.
        const auto runs = test::inkedRowRuns(test::drawnAlone(label));
        ASSERT_FALSE(runs.empty());
        if (c.text.contains(QStringLiteral("\n\n"))) {
            ASSERT_EQ(runs.size(), std::size_t(c.text.split(QStringLiteral("\n"), Qt::SkipEmptyParts).size()));
            for (std::size_t i = 1; i < runs.size(); ++i) {
                EXPECT_GE(runs[i].first - runs[i - 1].second, lineHeight) << "a blank line between";
            }
        }

        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&label);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->text(QAccessible::Name), c.text) << "the text whole";
    }

    // Unconstrained, it is as wide as its widest paragraph, each on one line.
    WrappingLabel about(cases[0].text, Theme::rowLabel(), Theme::primary());
    const int natural = about.sizeHint().width();
    EXPECT_EQ(natural, int(std::ceil(QFontMetricsF(about.font()).horizontalAdvance(cases[0].lines.back()))));
    EXPECT_EQ(about.lines(natural), cases[0].lines);
}

// White on the red action reads at 4.5:1 or more in both appearances, and
// that red is what the button paints; the sheet takes its owner's forced
// appearance, as a window of its own would not.
TEST_F(ConfirmationSheetTest, TheRedActionIsReadableInBothAppearances) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QColor fill = CCActionButton::destructiveFill().resolve(dark);
        EXPECT_GE(contrast(fill, Qt::white), 4.5);
        Theme::EnvironmentValues::setColorScheme(owner.get(),
                                                 dark ? Theme::ColorScheme::dark : Theme::ColorScheme::light);
        ConfirmationSheet* sheet = open();
        EXPECT_EQ(Theme::isDark(sheet->actionButton()), dark);
        CCActionButton* action = sheet->actionButton();
        const QImage face = action->grab().toImage();
        // A point of the face clear of the label and the rounded corners.
        const QPoint probe(int(action->faceRect().left()) + 4, int(action->faceRect().center().y()));
        const QColor painted = face.pixelColor(probe * face.devicePixelRatio());
        EXPECT_LE(std::abs(painted.red() - fill.red()), 2) << painted.name().toStdString();
        EXPECT_LE(std::abs(painted.green() - fill.green()), 2);
        EXPECT_LE(std::abs(painted.blue() - fill.blue()), 2);
        sheet->reject();
        test::pumpBriefly(3);
    }
}

class SearchFieldTest : public Theme::test::ThemeFixture {};

// Typing reports each edit; the clear button shows only with text, and it and
// Escape empty the field as an edit; a text set by the program is no edit.
TEST_F(SearchFieldTest, TypingClearingAndEscape) {
    QWidget window;
    auto* field = new SearchField(QStringLiteral("Search all sensors"), &window);
    window.resize(300, 60);
    window.show();
    field->setFocus();
    EXPECT_EQ(field->placeholderText(), "Search all sensors");
    EXPECT_EQ(field->accessibleName(), "Search all sensors");
    EXPECT_EQ(QFontInfo(field->font()).family(), Theme::textFamily());
    EXPECT_FALSE(field->hasFrame());
    EXPECT_FALSE(field->clearButton()->isVisible());

    QSignalSpy edits(field, &QLineEdit::textEdited);
    QTest::keyClicks(field, "cpu");
    EXPECT_EQ(field->text(), "cpu");
    EXPECT_EQ(edits.size(), 3);
    EXPECT_TRUE(field->clearButton()->isVisible());
    EXPECT_GE(field->clearButton()->geometry().left(), field->width() / 2) << "at the trailing end";
    // The text stays clear of the button.
    EXPECT_LE(field->width() - field->textMargins().right(), field->clearButton()->geometry().left());

    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_EQ(edits.size(), 4);
    EXPECT_EQ(edits.back().front().toString(), "");
    test::pumpBriefly(2);
    EXPECT_FALSE(field->clearButton()->isVisible());

    QTest::keyClicks(field, "fan");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(edits.back().front().toString(), "");
    const qsizetype before = edits.size();
    QTest::keyClick(field, Qt::Key_Escape);  // nothing to clear: no edit
    EXPECT_EQ(edits.size(), before);

    {
        const QSignalBlocker blocker(field);
        field->setText("tc0");
    }
    field->repaint();
    EXPECT_TRUE(field->clearButton()->isVisible()) << "also for a text the program set";
    EXPECT_EQ(edits.size(), before);
}

}  // namespace
}  // namespace brevanto
