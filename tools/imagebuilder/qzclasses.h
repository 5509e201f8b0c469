/* Where compiled code finds the members of framework classes it has no
 * entry point for: the byte offsets of fields, which the generic field
 * accessors (stringSetter, intSetter, objSetter, ...) and the class's own
 * accessors take as their parameter word; the selectors of accessors that
 * serve several properties; and the indexes of events in a class's event
 * table, where an application installs its handlers. For images written in
 * C (include after qzobjects.h). The runtime's own layouts are the final
 * word: tests/tools/imagebuilder/ImageClassesTest.cpp checks every value
 * here against them.
 */
#ifndef QZCLASSES_H
#define QZCLASSES_H

/* The fields of a class of the application's own start after the object
 * header (struct RuntimeObject). */
enum { QZ_OBJECT_FIELDS = 24 };

/* Application events. */
enum {
  QZ_APP_OPEN = 0,
  QZ_APP_CLOSE = 1,
  QZ_APP_ENABLE_MENU_ITEMS = 2,
  QZ_APP_NEW_DOCUMENT = 3,
  QZ_APP_OPEN_DOCUMENT = 4 /* (RuntimeObject* app, RuntimeObject* item) */
};

/* Window events. `classmembers Window` prints the parameters each handler
 * takes after the window. */
enum {
  QZ_WINDOW_LAYOUT = 0,
  QZ_WINDOW_CREATE_CONTROLS = 1,
  QZ_WINDOW_SETUP_BINDINGS = 2,
  QZ_WINDOW_OPEN = 3,
  QZ_WINDOW_CLOSE = 4,
  QZ_WINDOW_CANCEL_CLOSE = 5,
  QZ_WINDOW_KEY_DOWN = 6,
  QZ_WINDOW_MOUSE_MOVE = 7,
  QZ_WINDOW_MOUSE_ENTER = 8,
  QZ_WINDOW_MOUSE_EXIT = 9,
  QZ_WINDOW_PAINT = 10, /* (RuntimeObject* window, RuntimeObject* graphics) */
  QZ_WINDOW_MOUSE_DOWN = 11,
  QZ_WINDOW_MOUSE_DRAG = 12,
  QZ_WINDOW_MOUSE_UP = 13,
  QZ_WINDOW_ENABLE_MENU_ITEMS = 14,
  QZ_WINDOW_RESIZED = 15,
  QZ_WINDOW_RESIZING = 16,
  QZ_WINDOW_MOVED = 17,
  QZ_WINDOW_DROP_OBJECT = 18,
  QZ_WINDOW_ACTIVATE = 19,
  QZ_WINDOW_DEACTIVATE = 20,
  QZ_WINDOW_MINIMIZE = 21,
  QZ_WINDOW_MAXIMIZE = 22,
  QZ_WINDOW_RESTORE = 23
};

/* MenuItem events (MenuBar's too), and the Action a QuitMenuItem adds
 * after them: a handler returns 1 when it handled the choice. */
enum { QZ_MENU_ITEM_ACTION = 0, QZ_MENU_ITEM_ENABLE_MENU = 1, QZ_QUIT_MENU_ITEM_ACTION = 2 };

/* The selectors of windowPosSetter/windowPosGetter and
 * ctlPosSetter/ctlPosGetter. */
enum { QZ_POS_LEFT = 0, QZ_POS_TOP = 1, QZ_POS_WIDTH = 2, QZ_POS_HEIGHT = 3 };

/* Timer: its one event, the fields its setters take as their parameter
 * word (timerModeSetter, timerPeriodSetter), and the modes. */
enum { QZ_TIMER_ACTION = 0 };
enum { QZ_TIMER_MODE_FIELD = 28, QZ_TIMER_PERIOD_FIELD = 32 };
enum { QZ_TIMER_OFF = 0, QZ_TIMER_SINGLE = 1, QZ_TIMER_MULTIPLE = 2 };

/* Every control: its name (a String, stringSetter) and its index in a
 * control array (intSetter; QZ_NOT_IN_CONTROL_ARRAY when in none). */
enum { QZ_CONTROL_NAME_FIELD = 36, QZ_CONTROL_INDEX_FIELD = 40 };
#define QZ_NOT_IN_CONTROL_ARRAY ((int)0x80000000)

/* Every control's Open (once its window has made its pane) and Close, at
 * these indexes of any control class's event table. */
enum { QZ_CONTROL_OPEN = 1, QZ_CONTROL_CLOSE = 2 };

/* PushButton and CheckBox each add these events after those of their
 * superclasses: a subclass finds them from the end of its event table
 * (QZ_OWN_EVENT). */
enum {
  QZ_BUTTON_OWN_EVENTS = 5,
  QZ_BUTTON_ACTION = 0,
  QZ_BUTTON_MOUSE_DOWN = 1,
  QZ_BUTTON_MOUSE_UP = 2,
  QZ_BUTTON_GOT_FOCUS = 3,
  QZ_BUTTON_LOST_FOCUS = 4
};
/* The entry of a class's own event `index`, of the `own` it adds last. */
#define QZ_OWN_EVENT(cls, own, index) ((cls)->eventTable[(cls)->eventCount - (own) + (index)])

/* EditField's own events, after those of its superclasses (QZ_OWN_EVENT
 * with QZ_EDIT_OWN_EVENTS). `classmembers EditField` prints the parameters
 * each handler takes after the field. */
enum {
  QZ_EDIT_OWN_EVENTS = 9,
  QZ_EDIT_KEY_DOWN = 0,
  QZ_EDIT_GOT_FOCUS = 1,
  QZ_EDIT_LOST_FOCUS = 2,
  QZ_EDIT_MOUSE_DOWN = 3,
  QZ_EDIT_MOUSE_UP = 4,
  QZ_EDIT_SEL_CHANGE = 5,
  QZ_EDIT_TEXT_CHANGE = 6,
  QZ_EDIT_ENABLE_MENU_ITEMS = 7,
  QZ_EDIT_VALIDATION_ERROR = 8
};

/* Listbox's own events, after those of its superclasses (QZ_OWN_EVENT with
 * QZ_LIST_OWN_EVENTS). `classmembers Listbox` prints the parameters each
 * handler takes after the list. */
enum {
  QZ_LIST_OWN_EVENTS = 24,
  QZ_LIST_CHANGE = 0,
  QZ_LIST_DOUBLE_CLICK = 1,
  QZ_LIST_KEY_DOWN = 2,
  QZ_LIST_ENABLE_MENU_ITEMS = 3,
  QZ_LIST_EXPAND_ROW = 4,
  QZ_LIST_COLLAPSE_ROW = 5,
  QZ_LIST_DRAG_ROW = 6,
  QZ_LIST_SORT_COLUMN = 7,
  QZ_LIST_CELL_ACTION = 8,
  QZ_LIST_GOT_FOCUS = 9,
  QZ_LIST_LOST_FOCUS = 10,
  QZ_LIST_CELL_BACKGROUND_PAINT = 11,
  QZ_LIST_CELL_TEXT_PAINT = 12,
  QZ_LIST_CELL_CLICK = 13,
  QZ_LIST_CELL_KEY_DOWN = 14,
  QZ_LIST_CELL_TEXT_CHANGE = 15,
  QZ_LIST_CELL_GOT_FOCUS = 16,
  QZ_LIST_CELL_LOST_FOCUS = 17,
  QZ_LIST_MOUSE_DOWN = 18,
  QZ_LIST_MOUSE_DRAG = 19,
  QZ_LIST_MOUSE_UP = 20,
  QZ_LIST_COMPARE_ROWS = 21,
  QZ_LIST_DRAG_REORDER_ROWS = 22,
  QZ_LIST_HEADER_PRESSED = 23
};

/* PopupMenu's own events, after those of its superclasses (QZ_OWN_EVENT
 * with QZ_POPUP_OWN_EVENTS). ComboBox, a PopupMenu, adds one more after
 * them: in a ComboBox's table, PopupMenu's are QZ_OWN_EVENT with
 * QZ_POPUP_OWN_EVENTS + QZ_COMBO_OWN_EVENTS. */
enum {
  QZ_POPUP_OWN_EVENTS = 5,
  QZ_POPUP_CHANGE = 0,
  QZ_POPUP_MOUSE_DOWN = 1,
  QZ_POPUP_MOUSE_UP = 2,
  QZ_POPUP_GOT_FOCUS = 3,
  QZ_POPUP_LOST_FOCUS = 4
};
enum { QZ_COMBO_OWN_EVENTS = 1, QZ_COMBO_TEXT_CHANGED = 0 };

/* A Database object is 72 bytes; ZEFADatabase (the database plug-in's
 * class) keeps its engine handle after it, then its DatabaseFile property
 * (a FolderItem, objSetter). */
enum { QZ_DATABASE_SIZE = 72 };
enum { QZ_ZEFADATABASE_DATABASE_FILE_FIELD = QZ_DATABASE_SIZE + 12 };

#endif
