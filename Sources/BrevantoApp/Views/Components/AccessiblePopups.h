#pragma once
// Popup windows a screen reader can reach. Qt's accessible application lists
// the top-level windows but leaves out popups, so walking the application
// never finds a popup's controls (the status item's panel, above all). A
// popup window listed here is among the application's accessible children,
// as a window, for as long as it shows; it leaves the list when it hides or
// goes.
class QWidget;

namespace brevanto::accessibility {

// Lists the popup window `popup` (a top-level widget) in the application's
// accessibility tree while it shows. Call it before the popup first shows.
void listPopupInApplication(QWidget& popup);

// Makes the application's accessible interface the one that lists such
// popups; done by the call above, and early by the application itself (an
// interface already made by Qt is replaced).
void includeListedPopups();

}  // namespace brevanto::accessibility
