// The class builders of the language's controls that start-up registers.
#pragma once

// Gives the code that registers or creates controls one parameterless function for each control
// class, returning a pointer to the description of that class. The forward declaration is enough
// because only pointers pass through here. A caller hands the result on, as the own-drawn combo
// box does with ListboxClass() when it calls CreateInstance for its drop-down list.
class ObjectDefinition;

ObjectDefinition* ListSelectionProviderClass();
ObjectDefinition* ListColumnClass();
ObjectDefinition* ListboxClass();
ObjectDefinition* OldListboxClass();
ObjectDefinition* ListboxActionClass();
ObjectDefinition* ListColumnValueProviderClass();
ObjectDefinition* CanvasClass();
ObjectDefinition* StaticTextClass();
ObjectDefinition* ScrollBarClass();
ObjectDefinition* SliderClass();
ObjectDefinition* GroupBoxClass();
ObjectDefinition* LineClass();
ObjectDefinition* OvalClass();
ObjectDefinition* RoundRectClass();
ObjectDefinition* RectangleClass();
ObjectDefinition* EditClass();
ObjectDefinition* PagePanelClass();
ObjectDefinition* PopupRowTagClass();
ObjectDefinition* ProgressBarClass();
ObjectDefinition* MoviePlayerClass();
ObjectDefinition* MoviePlayerActionClass();
ObjectDefinition* PushButtonClass();
ObjectDefinition* CheckBoxClass();
ObjectDefinition* RadioButtonClass();
ObjectDefinition* PopupMenuClass();
ObjectDefinition* ComboBoxClass();
ObjectDefinition* NotePlayerClass();
ObjectDefinition* MovieClass();
ObjectDefinition* TabPanelClass();
