// The offsets, selectors and event indexes that image sources take from
// tools/imagebuilder/qzclasses.h are the runtime's: the layouts are checked
// as the compiler sees them, and the event and property tables as start-up
// builds them for compiled code.
#include "tools/imagebuilder/qzclasses.h"

#include "Common/controls/ComboBoxControl.h"
#include "Common/controls/EditFieldControl.h"
#include "Common/controls/PushButtonControl.h"
#include "Common/controls/RuntimeListbox.h"
#include "Common/database/DatabaseObject.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/kernel/RuntimeObject.h"
#include "Common/kernel/Timer.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/framework/RuntimeView.h"
#include "dbengine/storage/TovikPlugin.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

// The header's value is the runtime's (compared as numbers: the two sides
// are enums of different types).
constexpr bool Is(long header, long runtime) { return header == runtime; }

// Both sides are constant expressions, so a size that no longer agrees with the header stops the
// build instead of moving field offsets unnoticed in image code.
static_assert(Is(QZ_OBJECT_FIELDS, sizeof(RuntimeObject)), "a class's own fields follow the object header");
// These five numbers are used as they stand in kMembers, where each is an index from the front of
// the Application class's event table.
static_assert(Is(QZ_APP_OPEN, kAppOpenEvent) && Is(QZ_APP_CLOSE, kAppCloseEvent) &&
                  Is(QZ_APP_ENABLE_MENU_ITEMS, kAppEnableMenuItemsEvent) &&
                  Is(QZ_APP_NEW_DOCUMENT, kAppNewDocumentEvent) && Is(QZ_APP_OPEN_DOCUMENT, kAppOpenDocumentEvent),
              "Application events");
// A static_assert can compare only the numbers. That such a number really leads to the event of
// that name is checked at run time, for the Window events listed in kMembers.
static_assert(Is(QZ_WINDOW_LAYOUT, kWindowLayout) && Is(QZ_WINDOW_CREATE_CONTROLS, kWindowCreateControls) &&
                  Is(QZ_WINDOW_SETUP_BINDINGS, kWindowSetupBindings) && Is(QZ_WINDOW_OPEN, kWindowOpen) &&
                  Is(QZ_WINDOW_CLOSE, kWindowClose) && Is(QZ_WINDOW_CANCEL_CLOSE, kWindowCancelClose) &&
                  Is(QZ_WINDOW_KEY_DOWN, kWindowKeyDown) && Is(QZ_WINDOW_MOUSE_MOVE, kWindowMouseMove) &&
                  Is(QZ_WINDOW_MOUSE_ENTER, kWindowMouseEnter) && Is(QZ_WINDOW_MOUSE_EXIT, kWindowMouseExit) &&
                  Is(QZ_WINDOW_PAINT, kWindowPaint) && Is(QZ_WINDOW_MOUSE_DOWN, kWindowMouseDown) &&
                  Is(QZ_WINDOW_MOUSE_DRAG, kWindowMouseDrag) && Is(QZ_WINDOW_MOUSE_UP, kWindowMouseUp) &&
                  Is(QZ_WINDOW_ENABLE_MENU_ITEMS, kWindowEnableMenuItems) &&
                  Is(QZ_WINDOW_RESIZED, kWindowResized) && Is(QZ_WINDOW_RESIZING, kWindowResizing) &&
                  Is(QZ_WINDOW_MOVED, kWindowMoved) && Is(QZ_WINDOW_DROP_OBJECT, kWindowDropObject) &&
                  Is(QZ_WINDOW_ACTIVATE, kWindowActivate) && Is(QZ_WINDOW_DEACTIVATE, kWindowDeactivate) &&
                  Is(QZ_WINDOW_MINIMIZE, kWindowMinimize) && Is(QZ_WINDOW_MAXIMIZE, kWindowMaximize) &&
                  Is(QZ_WINDOW_RESTORE, kWindowRestore),
              "Window events");
// The added Action takes the first index after MenuItem's own hooks: with hooks at 0 to N-1 it
// lands at N, the element count computed here. Adding a hook to MenuItemHooks therefore moves
// QZ_QUIT_MENU_ITEM_ACTION as well.
static_assert(Is(QZ_MENU_ITEM_ACTION, kMenuItemAction) && Is(QZ_MENU_ITEM_ENABLE_MENU, kMenuItemEnableMenu) &&
                  Is(QZ_QUIT_MENU_ITEM_ACTION, sizeof(MenuItemHooks) / sizeof(MenuItemHooks[0])),
              "MenuItem events, then the Action a QuitMenuItem adds");
// Unlike the own events of a control class, these are indexed from the front of the table, so one
// number serves different classes: kMembers uses them unchanged for Listbox Open and PushButton
// Close.
static_assert(Is(QZ_CONTROL_OPEN, kControlOpen) && Is(QZ_CONTROL_CLOSE, kControlClose), "every control's events");
// These are not byte offsets but values that tell the accessors which side or extent is meant.
// kMembers expects the same words for Window as for the controls.
static_assert(Is(QZ_POS_LEFT, kControlLeft) && Is(QZ_POS_TOP, kControlTop) && Is(QZ_POS_WIDTH, kControlWidth) &&
                  Is(QZ_POS_HEIGHT, kControlHeight),
              "position selectors");
// Here the header's number is a byte offset into the object, and kMembers expects the Mode and
// Period accessors to be handed that same number as their parameter word. Reordering TimerObject's
// fields breaks both checks.
static_assert(Is(QZ_TIMER_MODE_FIELD, offsetof(TimerObject, mode)) &&
                  Is(QZ_TIMER_PERIOD_FIELD, offsetof(TimerObject, period)),
              "Timer fields");
static_assert(Is(QZ_TIMER_OFF, ModeOff) && Is(QZ_TIMER_SINGLE, ModeSingle) && Is(QZ_TIMER_MULTIPLE, ModeMultiple),
              "Timer modes");
// The offsets are taken in RuntimeControl, the layout the controls share, which is why kMembers
// can expect one Name value for PushButton, CheckBox and EditField alike.
static_assert(Is(QZ_CONTROL_NAME_FIELD, offsetof(RuntimeControl, mName)) &&
                  Is(QZ_CONTROL_INDEX_FIELD, offsetof(RuntimeControl, mIndex)),
              "control fields");
static_assert(Is(QZ_NOT_IN_CONTROL_ARRAY, kNotInControlArray), "no control array");
// The count matters as much as the indexes: kMembers subtracts it to find where a button's own
// events begin. A hook added to PushButtonHooks without raising QZ_BUTTON_OWN_EVENTS would shift
// every position counted from the end.
static_assert(Is(QZ_BUTTON_OWN_EVENTS, sizeof(PushButtonHooks) / sizeof(PushButtonHooks[0])) &&
                  Is(QZ_BUTTON_ACTION, kButtonAction) && Is(QZ_BUTTON_MOUSE_DOWN, kButtonMouseDown) &&
                  Is(QZ_BUTTON_MOUSE_UP, kButtonMouseUp) && Is(QZ_BUTTON_GOT_FOCUS, kButtonGotFocus) &&
                  Is(QZ_BUTTON_LOST_FOCUS, kButtonLostFocus),
              "PushButton events");
// As with the buttons, the element count of the hook table fixes where EditField's own events
// start, and the other values are positions within that own part, not within the whole event
// table.
static_assert(Is(QZ_EDIT_OWN_EVENTS, sizeof(EditHooks) / sizeof(EditHooks[0])) &&
                  Is(QZ_EDIT_KEY_DOWN, kEditKeyDown) && Is(QZ_EDIT_GOT_FOCUS, kEditGotFocus) &&
                  Is(QZ_EDIT_LOST_FOCUS, kEditLostFocus) && Is(QZ_EDIT_MOUSE_DOWN, kEditMouseDown) &&
                  Is(QZ_EDIT_MOUSE_UP, kEditMouseUp) && Is(QZ_EDIT_SEL_CHANGE, kEditSelChange) &&
                  Is(QZ_EDIT_TEXT_CHANGE, kEditTextChange) &&
                  Is(QZ_EDIT_ENABLE_MENU_ITEMS, kEditEnableMenuItems) &&
                  Is(QZ_EDIT_VALIDATION_ERROR, kEditValidationError),
              "EditField events");
// The count comes from kListEventCount here rather than from the size of a hook array; it plays
// the same part in the positions counted from the end.
static_assert(Is(QZ_LIST_OWN_EVENTS, kListEventCount) && Is(QZ_LIST_CHANGE, kListChange) &&
                  Is(QZ_LIST_DOUBLE_CLICK, kListDoubleClick) && Is(QZ_LIST_KEY_DOWN, kListKeyDown) &&
                  Is(QZ_LIST_ENABLE_MENU_ITEMS, kListEnableMenuItems) && Is(QZ_LIST_EXPAND_ROW, kListExpandRow) &&
                  Is(QZ_LIST_COLLAPSE_ROW, kListCollapseRow) && Is(QZ_LIST_DRAG_ROW, kListDragRow) &&
                  Is(QZ_LIST_SORT_COLUMN, kListSortColumn) && Is(QZ_LIST_CELL_ACTION, kListCellAction) &&
                  Is(QZ_LIST_GOT_FOCUS, kListGotFocus) && Is(QZ_LIST_LOST_FOCUS, kListLostFocus) &&
                  Is(QZ_LIST_CELL_BACKGROUND_PAINT, kListCellBackgroundPaint) &&
                  Is(QZ_LIST_CELL_TEXT_PAINT, kListCellTextPaint) && Is(QZ_LIST_CELL_CLICK, kListCellClick) &&
                  Is(QZ_LIST_CELL_KEY_DOWN, kListCellKeyDown) &&
                  Is(QZ_LIST_CELL_TEXT_CHANGE, kListCellTextChange) &&
                  Is(QZ_LIST_CELL_GOT_FOCUS, kListCellGotFocus) &&
                  Is(QZ_LIST_CELL_LOST_FOCUS, kListCellLostFocus) && Is(QZ_LIST_MOUSE_DOWN, kListMouseDown) &&
                  Is(QZ_LIST_MOUSE_DRAG, kListMouseDrag) && Is(QZ_LIST_MOUSE_UP, kListMouseUp) &&
                  Is(QZ_LIST_COMPARE_ROWS, kListCompareRows) &&
                  Is(QZ_LIST_DRAG_REORDER_ROWS, kListDragReorderRows) &&
                  Is(QZ_LIST_HEADER_PRESSED, kListHeaderPressed),
              "Listbox events");
// This count is used twice in kMembers: for PopupMenu's own events, and again for ComboBox, whose
// table holds the PopupMenu events just before its own.
static_assert(Is(QZ_POPUP_OWN_EVENTS, sizeof(PopupMenuHooks) / sizeof(PopupMenuHooks[0])) &&
                  Is(QZ_POPUP_CHANGE, kPopupChange) && Is(QZ_POPUP_MOUSE_DOWN, kPopupMouseDown) &&
                  Is(QZ_POPUP_MOUSE_UP, kPopupMouseUp) && Is(QZ_POPUP_GOT_FOCUS, kPopupGotFocus) &&
                  Is(QZ_POPUP_LOST_FOCUS, kPopupLostFocus),
              "PopupMenu events");
// The only own event sits at position 0, so counted from the end of the table it is always the
// last entry, -1.
static_assert(Is(QZ_COMBO_OWN_EVENTS, sizeof(ComboBoxHooks) / sizeof(ComboBoxHooks[0])) &&
                  Is(QZ_COMBO_TEXT_CHANGED, 0),
              "ComboBox's one event");
static_assert(Is(QZ_DATABASE_SIZE, sizeof(DatabaseObject)), "a Database instance");
// The plugin's data begins where the DatabaseObject ends, so the field's offset in the whole
// instance is the size of the first plus the offset within the second. A change to either layout
// moves it.
static_assert(Is(QZ_ZEFADATABASE_DATABASE_FILE_FIELD, sizeof(DatabaseObject) + offsetof(TovikDatabaseData, databaseFile)),
              "ZEFADatabase's DatabaseFile follows the Database and the engine handle");

namespace {

std::string Text(stringStorage* name)
{
    // A null name becomes an empty string, so an unnamed table entry shows up as a mismatch
    // instead of being dereferenced.
    return name ? std::string(stringStorage::CString(name)) : std::string();
}

// One member as compiled code reaches it: an event by its index in the
// class's event table, or a property by the parameter word its accessors
// are handed.
struct Member {
    const char* className;
    const char* name;
    // Chooses the table that Found searches, and with it the meaning of `expected`.
    bool event;
    // For an event, a negative value is added to the class's event count; a property's value is
    // compared exactly as it stands.
    int expected;  // the index, or the parameter word
};

// The own events of PushButton and CheckBox are counted from the end.
const int kOwnAction = -QZ_BUTTON_OWN_EVENTS + QZ_BUTTON_ACTION;

// Own events are stored as negative positions because the inherited ones come before them and
// their number differs by class. If a class has 12 events and the last 5 are its own, own event 0
// is written -5 and resolves to 7. ComboBox's Change subtracts two counts, since it must step back
// over ComboBox's own events and then PopupMenu's.
const Member kMembers[] = {
    {"Application", "Open", true, QZ_APP_OPEN},
    {"Application", "Close", true, QZ_APP_CLOSE},
    {"Application", "EnableMenuItems", true, QZ_APP_ENABLE_MENU_ITEMS},
    {"Application", "NewDocument", true, QZ_APP_NEW_DOCUMENT},
    {"Application", "OpenDocument", true, QZ_APP_OPEN_DOCUMENT},
    {"Window", "Layout", true, QZ_WINDOW_LAYOUT},
    {"Window", "CreateControls", true, QZ_WINDOW_CREATE_CONTROLS},
    {"Window", "Open", true, QZ_WINDOW_OPEN},
    {"Window", "Close", true, QZ_WINDOW_CLOSE},
    {"Window", "Paint", true, QZ_WINDOW_PAINT},
    {"Window", "Resized", true, QZ_WINDOW_RESIZED},
    {"Window", "EnableMenuItems", true, QZ_WINDOW_ENABLE_MENU_ITEMS},
    {"Window", "Restore", true, QZ_WINDOW_RESTORE},
    {"Window", "Left", false, QZ_POS_LEFT},
    {"Window", "Top", false, QZ_POS_TOP},
    {"Window", "Width", false, QZ_POS_WIDTH},
    {"Window", "Height", false, QZ_POS_HEIGHT},
    {"Timer", "Action", true, QZ_TIMER_ACTION},
    {"Timer", "Mode", false, QZ_TIMER_MODE_FIELD},
    {"Timer", "Period", false, QZ_TIMER_PERIOD_FIELD},
    {"PushButton", "Action", true, kOwnAction},
    {"PushButton", "LostFocus", true, -QZ_BUTTON_OWN_EVENTS + QZ_BUTTON_LOST_FOCUS},
    {"PushButton", "Name", false, QZ_CONTROL_NAME_FIELD},
    {"PushButton", "Index", false, QZ_CONTROL_INDEX_FIELD},
    {"PushButton", "Left", false, QZ_POS_LEFT},
    {"PushButton", "Height", false, QZ_POS_HEIGHT},
    {"CheckBox", "Action", true, kOwnAction},
    {"CheckBox", "MouseUp", true, -QZ_BUTTON_OWN_EVENTS + QZ_BUTTON_MOUSE_UP},
    {"CheckBox", "Name", false, QZ_CONTROL_NAME_FIELD},
    {"CheckBox", "Top", false, QZ_POS_TOP},
    {"EditField", "KeyDown", true, -QZ_EDIT_OWN_EVENTS + QZ_EDIT_KEY_DOWN},
    {"EditField", "TextChange", true, -QZ_EDIT_OWN_EVENTS + QZ_EDIT_TEXT_CHANGE},
    {"EditField", "ValidationError", true, -QZ_EDIT_OWN_EVENTS + QZ_EDIT_VALIDATION_ERROR},
    {"EditField", "Name", false, QZ_CONTROL_NAME_FIELD},
    {"Listbox", "Change", true, -QZ_LIST_OWN_EVENTS + QZ_LIST_CHANGE},
    {"Listbox", "DoubleClick", true, -QZ_LIST_OWN_EVENTS + QZ_LIST_DOUBLE_CLICK},
    {"Listbox", "CellTextChange", true, -QZ_LIST_OWN_EVENTS + QZ_LIST_CELL_TEXT_CHANGE},
    {"Listbox", "HeaderPressed", true, -QZ_LIST_OWN_EVENTS + QZ_LIST_HEADER_PRESSED},
    {"Listbox", "Left", false, QZ_POS_LEFT},
    {"Listbox", "Open", true, QZ_CONTROL_OPEN},
    {"PushButton", "Close", true, QZ_CONTROL_CLOSE},
    {"MenuItem", "Action", true, QZ_MENU_ITEM_ACTION},
    {"MenuBar", "EnableMenu", true, QZ_MENU_ITEM_ENABLE_MENU},
    {"QuitMenuItem", "Action", true, QZ_QUIT_MENU_ITEM_ACTION},
    {"PopupMenu", "Change", true, -QZ_POPUP_OWN_EVENTS + QZ_POPUP_CHANGE},
    {"PopupMenu", "LostFocus", true, -QZ_POPUP_OWN_EVENTS + QZ_POPUP_LOST_FOCUS},
    {"ComboBox", "Change", true, -(QZ_POPUP_OWN_EVENTS + QZ_COMBO_OWN_EVENTS) + QZ_POPUP_CHANGE},
    {"ComboBox", "TextChanged", true, -QZ_COMBO_OWN_EVENTS + QZ_COMBO_TEXT_CHANGED},
};

// What compiled code finds at the member's place: the event's name, or the
// name of the property whose accessors are handed that parameter word (its
// link name, name%type, without the type).
std::string Found(RuntimeClass* cls, const Member& member)
{
    if (member.event) {
        // Zero and above count from the front, negatives from the end: with 12 events, -1 gives 11
        // and -12 gives 0.
        const int index = member.expected < 0 ? cls->eventCount + member.expected : member.expected;
        // Keeps the table read in bounds. The text carries the resolved index, so the failed
        // comparison in the test prints where the lookup went.
        if (index < 0 || index >= cls->eventCount) return "(no event " + std::to_string(index) + ")";
        return Text(cls->eventTable[index].name);
    }
    for (int i = 0; i < cls->propertyCount; ++i) {
        const std::string link = Text(cls->propertyTable[i].linkName);
        // The comparison includes the percent sign, so a property whose name merely begins with
        // member.name does not match. With \"Left\", five characters are compared, and
        // \"LeftEdge%...\" is passed over. The first match decides the result: the bare name if
        // the parameter agrees, otherwise a text giving the parameter really found.
        if (link.compare(0, strlen(member.name) + 1, std::string(member.name) + "%") == 0)
            return cls->propertyTable[i].parameter == member.expected ? member.name
                                                                       : link + " takes parameter " +
                                                                             std::to_string(cls->propertyTable[i].parameter);
    }
    return "(no property)";
}

// Start-up registers the framework's classes once per process: a process
// of its own.
TEST(ImageClassesDeathTest, EventsAndFieldsAreWhereTheHeaderSays)
{
    // The lambda captures nothing; kMembers has static storage and can be used without a capture.
    // Registration has to come before the loop, which looks up the classes it creates.
    RunInFreshProcess([] {
        CreateApplicationClass();
        CreateControlClasses();
        for (const Member& member : kMembers) {
            // The temporary string lives until the end of this full expression, so its storage is
            // still there while the lookup runs.
            RuntimeClass* cls = RuntimeLookupClass(string(member.className).GetStringStorage());
            // Found dereferences the class, so a missing one must stop here. ASSERT_NE returns
            // from the lambda, which means the members after it are not checked.
            ASSERT_NE(nullptr, cls) << member.className;
            // Unlike the assertion above, a mismatch lets the loop go on, so one run reports all
            // the misplaced members of the classes it finds. Found's text stands as the actual
            // value in the message.
            EXPECT_EQ(member.name, Found(cls, member)) << member.className << "." << member.name;
        }
    });
}

}  // namespace
