// The class builders and registration functions of the window and pane
// framework that start-up registers.
#pragma once

class ObjectDefinition;

ObjectDefinition* ContextualMenuClass();
ObjectDefinition* StyledTextPrinterClass();
ObjectDefinition* MouseCursorClass();
ObjectDefinition* DragItemClass();
ObjectDefinition* MDIWindowClass();
ObjectDefinition* MenuBarClass();
ObjectDefinition* MenuItemClass();
ObjectDefinition* MenubarInstallerInterface();
ObjectDefinition* DockItemClass();
ObjectDefinition* KeyboardClass();
ObjectDefinition* QuitMenuItemClass();
ObjectDefinition* PrefsMenuItemClass();
ObjectDefinition* AppleMenuItemClass();
ObjectDefinition* ScreenClass();
ObjectDefinition* WindowBaseClass();
void CreateClipboardClass();
void InitMenuClasses();
void InitMessageDialogClasses();
void InitStyledTextClass();
