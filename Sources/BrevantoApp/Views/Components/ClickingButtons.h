#pragma once
// What assistive technologies see of the application's push buttons, check
// boxes and radio buttons (the themed switches and check boxes, the action
// buttons, the buttons Qt's own dialogs are made of), and how their actions
// act. Qt's own interface toggles a check box with toggle(), which emits
// toggled() but not clicked(), so a view that changes the setting on a click
// never hears of it: the switch slid and nothing was stored. And it presses
// a push button with animateClick(), whose click comes a tenth of a second
// later. Here "Press" and "Toggle" click the button at once, as the mouse
// or the space bar does, so every view that listens to clicked() acts.
//
// The interface is otherwise what Qt shows: the role (a check box, a radio
// button, a button), the name (the accessible name, else the text without
// its shortcut mark), and the pressed, checkable, checked, mixed and default
// states. A button with a menu, and any button whose class has an interface
// of its own, keep theirs.
namespace brevanto::accessibility {

// Installs the interface for every such button of the application, once;
// call it before the first button is read (the components that make buttons do).
void clickButtonsOnAccessibleActions();

}  // namespace brevanto::accessibility
