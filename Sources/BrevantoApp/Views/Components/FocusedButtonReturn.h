#pragma once
// Return and Enter press the focused push button, as Space does, whatever
// desktop style is in use: in a sheet Cancel cancels and Delete deletes
// rather than the sheet's primary or default button, in a window "+" opens
// the editor. A switch, check box, segment or swatch is no push button:
// there Return stays the sheet's. Held, the key presses once. Installed once
// for the application, by the application itself, by PrimaryAction and by
// openOwnedDialog().
namespace brevanto {

void pressFocusedButtonOnReturn();

}  // namespace brevanto
