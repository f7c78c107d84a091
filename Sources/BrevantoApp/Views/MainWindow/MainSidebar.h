#pragma once
// The main window's sidebar, on a glass panel over the window's backdrop: the
// five sections (Dashboard, Sensors, Power, Modes, Settings), each its symbol
// in the accent colour and its title, the current one highlighted; and, below
// the list, the one-line status footer (a coloured dot and "Fan control
// active", "Connecting…" or "Sensors unavailable").
//
// The list shows the stored section ("selectedSection") and follows every
// write of it, wherever it came from. Choosing a row (click or arrow keys)
// stores that section's id; clearing the selection (Ctrl-click on the
// highlighted row) stores "dashboard". A refresh never writes back.
//
// Only while the list has the focus does it have a current row, the one a
// screen reader names as focused; once the focus is elsewhere the highlight
// stays on the section shown and no row reports the focus. Coming back, the
// focus lands on that section's row, which wears the focus ring unless a
// click gave the focus (and the keys have not moved it since).
//
// A screen reader reads the footer as one static text, its status, and hears
// of a new status once ("Fan control active" as the helper connects).
#include <QListWidget>
#include <QWidget>

#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/MainWindow/MainViewPresenter.h"

namespace brevanto {

class BrevantoEngine;
class SelectedSection;
class ThemedLabel;

class SidebarSectionList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 32;

    explicit SidebarSectionList(SelectedSection& selection, QWidget* parent = nullptr);

    QListWidgetItem* sectionItem(MainViewSection section) const {
        return item(int(section.operator MainViewSection::Value()));
    }
    // Shows the stored section, signalling nothing.
    void refresh();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    SelectedSection& selection_;
};

class SidebarFooter : public QWidget {
    Q_OBJECT
public:
    static constexpr int dotSize = 7;

    explicit SidebarFooter(QWidget* parent = nullptr);
    void setState(const SidebarFooterState& state);
    const SidebarFooterState& state() const { return state_; }
    // The status, as shown (what assistive technologies read).
    const QString& text() const { return state_.text; }
    ThemedLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SidebarFooterState state_;
    ThemedLabel* label_;
};

class MainSidebar : public Theme::GlassSurface {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 190;
    static constexpr int idealWidth = 210;
    static constexpr double cornerRadius = 14;

    // The engine and the stored section must outlive the sidebar.
    MainSidebar(BrevantoEngine& engine, SelectedSection& selection, QWidget* parent = nullptr);

    SidebarSectionList* sectionList() const { return list_; }
    SidebarFooter* footer() const { return footer_; }
    void refresh();

    QSize sizeHint() const override;

private:
    BrevantoEngine& engine_;
    SidebarSectionList* list_;
    SidebarFooter* footer_;
    CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
};

}  // namespace brevanto
