#pragma once
// The frame every Dashboard card shares: a leading-aligned column, 16 points
// between its header and its content, padded 28 points, on the theme's
// content plate with corner radius 20; the header row starts with the card's
// title (sectionLabel). The cards of this folder use it, and the Dashboard's
// other cards can too.
#include <QHBoxLayout>
#include <QString>
#include <QVBoxLayout>

#include <optional>
#include <string>

#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"

namespace brevanto {

class ThemedLabel;

// A view that takes no room while it has nothing to show (a card without
// readings, the helper banner while connected): it hides itself, and shows
// itself again only when it was this that hid it, so an owner's own hiding
// holds.
class SelfHiding {
public:
    void apply(QWidget* widget, bool shown);
    bool hidesWidget() const { return hidden_; }

private:
    bool hidden_ = false;
};

// The title of a Dashboard card: the text in the panel-title font, primary
// colour, with 6 points of room below it.
ThemedLabel* sectionLabel(const QString& title, QWidget* parent = nullptr);

class DashboardCard : public Theme::ContentPlate {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;
    static constexpr int padding = 28;
    static constexpr int spacing = 16;

    explicit DashboardCard(const QString& title, QWidget* parent = nullptr);

    ThemedLabel* titleLabel() const { return title_; }
    // The header row: the title, then what the card adds (a flexible space
    // and a link or a picker).
    QHBoxLayout* header() const { return header_; }
    // The column below the header.
    QVBoxLayout* column() const { return column_; }

private:
    QVBoxLayout* column_;
    QHBoxLayout* header_;
    ThemedLabel* title_;
};

// A small text button of the Dashboard's cards ("All Sensors", "Quit"): the
// text (and an optional trailing symbol 3 points after it) in the caption
// font, secondary colour, inset by the given margins, with the hover wash and
// the press style over a rounded rectangle of radius 7, which is also where
// it takes clicks. Its text is plain. Assistive technologies read it by its
// text, or by the label given to it (setAccessibleLabel: "Quit Mail"), when
// they ask: a button made for a new row says nothing while it is hidden.
class DashboardLinkButton : public AccessibleButton {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 7;
    static constexpr int symbolSpacing = 3;

    DashboardLinkButton(const QString& text, std::optional<std::string> trailingSymbol, int horizontalInset,
                        int verticalInset, QWidget* parent = nullptr);

    // The text as shown (plain).
    const QString& plainText() const { return plain_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString plain_;
    std::optional<std::string> symbol_;
    int horizontalInset_;
    int verticalInset_;
};

}  // namespace brevanto
