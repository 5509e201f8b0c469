// Entry points of the controls that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/controls/ControlClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(mediaGetBoundPart)
QZ_PENDING(RuntimeGetMovieFromResource)
QZ_PENDING(popupGetBoundPart)
QZ_PENDING(groupCaptionGetter)
QZ_PENDING(groupCaptionSetter)
QZ_PENDING(listGetBoundPart)
QZ_PENDING(lbaAddActionNotificationReceiver)
QZ_PENDING(lbaRemoveActionNotificationReceiver)
QZ_PENDING(linePosSetter)
QZ_PENDING(groupTextFontGetter)
QZ_PENDING(groupTextFontSetter)
QZ_PENDING(groupTextSizeGetter)
QZ_PENDING(groupTextSizeSetter)
QZ_PENDING(groupBoldGetter)
QZ_PENDING(groupBoldSetter)
QZ_PENDING(groupItalicGetter)
QZ_PENDING(groupItalicSetter)
QZ_PENDING(groupUnderlineGetter)
QZ_PENDING(groupUnderlineSetter)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(ListSelectionProviderClass, "listSelectionProvider")
QZ_PENDING_CLASS(ListColumnClass, "ListColumn")
QZ_PENDING_CLASS(ListboxClass, "Listbox")
QZ_PENDING_CLASS(OldListboxClass, "OldListbox")
QZ_PENDING_CLASS(ListboxActionClass, "Sys$ListboxAction")
QZ_PENDING_CLASS(ListColumnValueProviderClass, "listColumnValueProvider")
QZ_PENDING_CLASS(CanvasClass, "Canvas")
QZ_PENDING_CLASS(StaticTextClass, "StaticText")
QZ_PENDING_CLASS(ScrollBarClass, "ScrollBar")
QZ_PENDING_CLASS(SliderClass, "Slider")
QZ_PENDING_CLASS(GroupBoxClass, "GroupBox")
QZ_PENDING_CLASS(LineClass, "Line")
QZ_PENDING_CLASS(OvalClass, "Oval")
QZ_PENDING_CLASS(RoundRectClass, "RoundRectangle")
QZ_PENDING_CLASS(RectangleClass, "Rectangle")
QZ_PENDING_CLASS(PagePanelClass, "PagePanel")
QZ_PENDING_CLASS(PopupRowTagClass, "sys$popupRowTag")
QZ_PENDING_CLASS(ProgressBarClass, "ProgressBar")
QZ_PENDING_CLASS(MoviePlayerClass, "MoviePlayer")
QZ_PENDING_CLASS(MoviePlayerActionClass, "MoviePlayerAction")
QZ_PENDING_CLASS(PopupMenuClass, "PopupMenu")
QZ_PENDING_CLASS(ComboBoxClass, "ComboBox")
QZ_PENDING_CLASS(NotePlayerClass, "NotePlayer")
QZ_PENDING_CLASS(MovieClass, "Movie")
QZ_PENDING_CLASS(TabPanelClass, "TabPanel")

// The EditField service that ties a field to a data notifier.
