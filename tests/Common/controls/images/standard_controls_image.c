/* An application whose window holds one of each standard control and the
 * buttons, built the way compiled code builds a window designed in the
 * development environment: properties set before the window creates the
 * panes, event handlers in the controls' subclasses. The test drives it
 * through the X server as a person would and reads what it logs: every
 * line goes to standard output and, as it happens, to the file
 * "events.log" of the working folder. The "Next" button runs the steps
 * that only code can take, one per click. */
#include "runtime_image.h"
#include "window_controls.h"
#include "events_log.h"

/* GTK, to read back what the widgets show. */
const char* gtk_label_get_text(void*);
/* These prototypes are written by hand with plain void pointers and no GTK header is included, so
   the compiler cannot check them against the library. A change here has to match GTK's own
   signatures. */
int gtk_label_get_justify(void*);
int gtk_label_get_line_wrap(void*);
void gtk_misc_get_alignment(void*, float*, float*);
int gtk_widget_get_visible(void*);
int gtk_widget_is_sensitive(void*);
void* gtk_frame_get_label_widget(void*);
unsigned gtk_label_get_mnemonic_keyval(void*);

/* Windows and controls. */
int ctlPosGetter(RuntimeObject*, int);
void ControlTabPanelIndexSetter(RuntimeObject*, int, int);
void controlMouseCursorSetter(RuntimeObject*, int, RuntimeObject*);
int controlMacControlHandleGetter(RuntimeObject*, int);
void* stringGetter(RuntimeObject*, int);
void boolSetter(RuntimeObject*, int, int);
void appMouseCursorSetter(RuntimeObject*, int, RuntimeObject*);

void pushButtonTitleSetter(RuntimeObject*, int, void*);
void checkBoxTitleSetter(RuntimeObject*, int, void*);
void radioTitleSetter(RuntimeObject*, int, void*);

void RuntimeComboBoxAddRow(RuntimeObject*, void*);
void RuntimeComboBoxRemoveRow(RuntimeObject*, int);
void RuntimeComboBoxEmpty(RuntimeObject*);
int RuntimeComboBoxSelectionGetter(RuntimeObject*, int);
void RuntimeComboBoxSelectionSetter(RuntimeObject*, int, int);
int RuntimeComboBoxCountGetter(RuntimeObject*, int);
void* RuntimeComboBoxTextGetter(RuntimeObject*, int);
RuntimeObject* getPopupRowTag(RuntimeObject*, int);
void setPopupRowTag(RuntimeObject*, int, RuntimeObject*);
RuntimeObject* stringToVariant(void*);
void* variantToString(RuntimeObject*);

int scrollerPropGetter(RuntimeObject*, int);
void scrollerPropSetter(RuntimeObject*, int, int);
void progressValueSetter(RuntimeObject*, int, int);
void progressMaximumSetter(RuntimeObject*, int, int);
void groupCaptionSetter(RuntimeObject*, int, void*);
int PagePanelValueGetter(RuntimeObject*, int);
void PagePanelValueSetter(RuntimeObject*, int, int);
int tabPanelValueGetter(RuntimeObject*, int);
void* tabPanelCaptionGetter(RuntimeObject*, int);
void canvasScroll(RuntimeObject*, int, int, int, int, int, int, int);
void staticCaptionSetter(RuntimeObject*, int, void*);
void staticTextAlignSetter(RuntimeObject*, int, int);
void staticTextColorSetter(RuntimeObject*, int, int);
void staticAttributeSetter(RuntimeObject*, int, int);
void StaticTextMultilineSetter(RuntimeObject*, int, int);
void linePosSetter(RuntimeObject*, int, int);
void paneIntSetter(RuntimeObject*, int, int);
void paneShortSetter(RuntimeObject*, int, int);

void graphicsForeColorSetter(RuntimeObject*, int, int);
void RuntimeGraphicsFillRect(RuntimeObject*, int, int, int, int);
void RuntimeGraphicsDrawString(RuntimeObject*, void*, int, int, int);

RuntimeObject* getArrowCursor(void);
RuntimeObject* getWatchCursor(void);
unsigned getLightTingeColor(void);
unsigned getDarkTingeColor(void);

QZ_STRING(kApplicationName, "Application");
QZ_STRING(kWindowName, "Window");
QZ_STRING(kTitle, "Standard controls");
QZ_STRING(kPushButton, "PushButton");
QZ_STRING(kCheckBox, "CheckBox");
QZ_STRING(kRadioButton, "RadioButton");
QZ_STRING(kPopupMenu, "PopupMenu");
QZ_STRING(kComboBox, "ComboBox");
QZ_STRING(kScrollBar, "ScrollBar");
QZ_STRING(kSlider, "Slider");
QZ_STRING(kProgressBar, "ProgressBar");
QZ_STRING(kGroupBox, "GroupBox");
QZ_STRING(kTabPanel, "TabPanel");
QZ_STRING(kPagePanel, "PagePanel");
QZ_STRING(kCanvas, "Canvas");
QZ_STRING(kStaticText, "StaticText");
QZ_STRING(kLine, "Line");
QZ_STRING(kOval, "Oval");
QZ_STRING(kRectangle, "Rectangle");
QZ_STRING(kRoundRectangle, "RoundRectangle");

QZ_STRING(kNext, "next");
QZ_STRING(kNextCaption, "Next");
QZ_STRING(kCheck, "check");
QZ_STRING(kCheckCaption, "Check");
QZ_STRING(kRadio, "radio");
QZ_STRING(kRadioCaption, "Radio");
QZ_STRING(kPopup, "popup");
/* The three breaks differ on purpose: a carriage return, a line feed, and the two together. With
   the pair taken as one break the text gives four rows, Red, Green, Blue and Green, which are the
   rows 0 to 3 that Open tags; taken as two it would give a fifth, empty row. */
QZ_STRING(kPopupRows, "Red\rGreen\nBlue\r\nGreen");
QZ_STRING(kCombo, "combo");
QZ_STRING(kApple, "Apple");
QZ_STRING(kBlue, "Blue");
QZ_STRING(kCherry, "Cherry");
QZ_STRING(kScroll, "scroll");
QZ_STRING(kSliderName, "slider");
QZ_STRING(kProgress, "progress");
QZ_STRING(kBusy, "busy");
QZ_STRING(kGroup, "group");
/* The ampersand marks the letter after it as the mnemonic. Open logs both the caption GTK shows
   and the mnemonic it holds, so the two can be told apart. */
QZ_STRING(kGroupCaption, "&Options");
QZ_STRING(kTabs, "tabs");
QZ_STRING(kTabDefinition, "First\nSecond\n");
QZ_STRING(kOnFirst, "onFirst");
QZ_STRING(kOnSecond, "onSecond");
QZ_STRING(kFirstText, "On the first page");
QZ_STRING(kSecondText, "On the second page");
QZ_STRING(kPages, "pages");
QZ_STRING(kPage1, "page1");
QZ_STRING(kPage2, "page2");
QZ_STRING(kPage1Text, "Page one");
QZ_STRING(kPage2Text, "Page two");
QZ_STRING(kCanvasName, "canvas");
QZ_STRING(kInCanvas, "inCanvas");
QZ_STRING(kInCanvasCaption, "in");
QZ_STRING(kLabel, "label");
QZ_STRING(kLabelText, "Hello, &world");
QZ_STRING(kLineName, "line");
QZ_STRING(kOvalName, "oval");
QZ_STRING(kRectName, "rect");
QZ_STRING(kRoundName, "round");
QZ_STRING(kPainted, "Paint");
QZ_STRING(kTagPrefix, "tag");
QZ_STRING(kTag0, "tag of Red");
QZ_STRING(kTag1, "tag of Green");
QZ_STRING(kTag2, "tag of Blue");
QZ_STRING(kTag3, "tag of the other Green");

/* Window events; control fields and properties, as the classes pass them. */
enum { kLayout = 0, kCreateControls = 1, kWOpen = 3, kWKeyDown = 6, kWMouseDown = 11 };
enum { kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3 };
enum { kName = 36, kIndex = 40, kNoIndex = (int)0x80000000 };
enum { kInitialValue = 124 };
/* The first five are property numbers for scrollerPropGetter and scrollerPropSetter. kLiveScroll
   is a field number for boolSetter instead; that it equals kInitialValue does not matter, since
   the two are used on controls of different classes. */
enum { kMinimum = 0, kValue = 1, kMaximum = 2, kLineStep = 3, kPageStep = 4, kLiveScroll = 124 };
enum { kTabDefinitionField = 108, kPanelCount = 100 };
/* Both x fields come before both y fields, so the numbers do not run point by point: the first end
   is 100 and 108, the second 104 and 112. */
enum { kLineX1 = 100, kLineX2 = 104, kLineY1 = 108, kLineY2 = 112 };
/* Packs two field offsets into one number, the object's in the low ten bits and the pane's twice,
   from bit 10 and from bit 20. MIRRORED(116, 140) is 116 + 143360 + 146800640 = 146944116. Both
   offsets must stay below 1024, or they run into the next part. */
#define MIRRORED(object, pane) ((object) + 1024 * (pane) + 1048576 * (pane))

/* Set twice: in CreateControls, because Add and Place need the window while it is still being
   made, and in ImageMain from the object returned. */
static RuntimeObject* sWindow;
static RuntimeObject *sPopup, *sCombo, *sScroll, *sSlider, *sProgress, *sBusy, *sGroup, *sTabs, *sOnFirst,
    *sOnSecond, *sPages, *sPage1, *sPage2, *sCanvas, *sInCanvas, *sLabel, *sLine, *sOval, *sRect, *sRound;
/* The program's own references to the row tags, taken in Open and released after the main loop.
   They keep the tags alive once the popup has dropped its rows, so that step 5 of Next can still
   read their counts. */
static RuntimeObject* sTags[4];
static int sStep;
static int sPaints;

/* The getter hands the widget over as an int, so the cast back gives a usable pointer only where
   widget addresses fit in an int. */
static void* Widget(RuntimeObject* control) { return (void*)controlMacControlHandleGetter(control, 0); }
static int ShownOnScreen(RuntimeObject* control) { return gtk_widget_get_visible(Widget(control)); }

/* A control of a subclass of `className` whose own events (the last
 * `ownEvents` of its table) are `handlers`, placed and added to the window.
 * The window keeps its own reference; the caller's is released. */
static RuntimeObject* Add(void* className, void* name, int left, int top, int width, int height, int ownEvents,
                          void* const* handlers) {
  /* A subclass is made for every call, so controls of one class can differ in their handlers: the
     progress bar gets a MouseDown and the busy bar, also a ProgressBar, gets none. */
  RuntimeClass* cls = Subclass(RuntimeLookupClass(className), 0);
  RuntimeObject* control;
  int i;
  /* Counts back from the end of the event table. For the slider, with six own events, handlers[0]
     goes to eventCount - 6, handlers[3] to eventCount - 3 and handlers[5] to eventCount - 1. A
     null leaves the entry as Subclass made it. The array must have at least ownEvents entries. */
  for (i = 0; i < ownEvents; ++i)
    if (handlers[i]) cls->eventTable[cls->eventCount - ownEvents + i].function = handlers[i];
  control = WindowAllocateObject(sWindow, cls);
  stringSetter(control, kName, name);
  intSetter(control, kIndex, kNoIndex);
  ctlPosSetter(control, kLeft, left);
  ctlPosSetter(control, kTop, top);
  ctlPosSetter(control, kWidth, width);
  ctlPosSetter(control, kHeight, height);
  ControlVisibleSetter(control, 0, 1);
  controlEnabledSetter(control, 0, 1);
  /* The control is not in the window yet and the caller still holds the reference. That leaves
     room to set captions, ranges and page numbers before Place adds it. */
  return control;
}

/* Ends the building of a control that Add began. It gives up the caller's reference, so a control
   that is used later through a static variable gets a RuntimeLockObject before this call. */
static void Place(RuntimeObject* control, void* name) {
  WindowAddControl(sWindow, name, control);
  RuntimeUnlockObject(control);
}

/* ----- Handlers ----- */

static void PopupChange(RuntimeObject* popup) {
  /* ListIndex is -1 when no row is chosen; the tag is then not looked up and the log shows an
     empty one. The tag and the text made from it are both references to release here. */
  const int index = RuntimeComboBoxSelectionGetter(popup, 0);
  RuntimeObject* tag = index >= 0 ? getPopupRowTag(popup, index) : 0;
  void* tagText = tag ? variantToString(tag) : 0;
  LOG("popup Change ListIndex %d, tag \"%s\"\n", index, tagText ? QZ_TEXT(tagText) : "");
  if (tagText) RuntimeUnlockString(tagText);
  if (tag) RuntimeUnlockObject(tag);
  /* Inside its Change, a new ListIndex fires no second Change. */
  RuntimeComboBoxSelectionSetter(popup, 0, index);
}

static void ComboChange(RuntimeObject* combo) {
  LOG("combo Change ListIndex %d", RuntimeComboBoxSelectionGetter(combo, 0));
  LogText(", ", RuntimeComboBoxTextGetter(combo, 0), "\n");
}

static void ScrollValueChanged(RuntimeObject* bar) { LOG("scroll ValueChanged %d\n", scrollerPropGetter(bar, kValue)); }
static void SliderValueChanged(RuntimeObject* bar) { LOG("slider ValueChanged %d\n", scrollerPropGetter(bar, kValue)); }
static int SliderMouseDown(RuntimeObject* bar, int x, int y) {
  (void)bar;
  LOG("slider MouseDown %d,%d\n", x, y);
  return 1; /* held: the slider does not move */
}
/* SliderMouseDown has held the click, so the Value logged here should still be the one from before
   the press: 50 as CreateControls sets it, unless something else has moved the slider since. */
static void SliderMouseUp(RuntimeObject* bar, int x, int y) {
  LOG("slider MouseUp %d,%d, Value %d\n", x, y, scrollerPropGetter(bar, kValue));
}

/* Logs what GTK says of the two texts on the pages, not just the new Value, so the log shows
   whether the panel really swapped its pages. Both texts must have been made before a Change
   comes. */
static void TabsChange(RuntimeObject* tabs) {
  LOG("tabs Change Value %d, first page shown %d, second page shown %d\n", tabPanelValueGetter(tabs, 0),
      ShownOnScreen(sOnFirst), ShownOnScreen(sOnSecond));
}
static void PagesChange(RuntimeObject* pages) {
  LOG("pages Change Value %d, page one shown %d, page two shown %d\n", PagePanelValueGetter(pages, 0),
      ShownOnScreen(sPage1), ShownOnScreen(sPage2));
}

static void CanvasPaint(RuntimeObject* canvas, RuntimeObject* g) {
  (void)canvas;
  /* The color applies to what is drawn after it, so it is set anew before each shape. The squares
     cover 10 to 50 and 60 to 100 across and 10 to 50 down; the text stands below them at 80, still
     within the canvas height of 100. */
  graphicsForeColorSetter(g, 0, 0xFF0000);
  RuntimeGraphicsFillRect(g, 10, 10, 40, 40);
  graphicsForeColorSetter(g, 0, 0x0000FF);
  RuntimeGraphicsFillRect(g, 60, 10, 40, 40);
  graphicsForeColorSetter(g, 0, 0x000000);
  RuntimeGraphicsDrawString(g, QZ_STR(kPainted), 10, 80, 0);
  /* How often a canvas is painted depends on the window system, so ImageMain logs just whether
     this is above 0 and not the number itself. */
  ++sPaints;
}
static int CanvasMouseDown(RuntimeObject* canvas, int x, int y) {
  (void)canvas;
  LOG("canvas MouseDown %d,%d\n", x, y);
  /* Unlike SliderMouseDown, which returns 1 to hold the click, this handler leaves it unheld. */
  return 0;
}

static int ShapeMouseDown(RuntimeObject* shape, int x, int y) {
  /* One handler serves the line, the oval and both rectangles; the name read from the control
     tells them apart in the log, as in "oval MouseDown". The string read is a reference and is
     released below. */
  void* name = stringGetter(shape, kName);
  LOG("%s MouseDown %d,%d\n", QZ_TEXT(name), x, y);
  RuntimeUnlockString(name);
  return 0;
}
static int GroupMouseDown(RuntimeObject* group, int x, int y) {
  (void)group;
  LOG("group MouseDown %d,%d\n", x, y);
  return 0;
}
static int ProgressMouseDown(RuntimeObject* bar, int x, int y) {
  (void)bar;
  LOG("progress MouseDown %d,%d\n", x, y);
  return 0;
}
/* Clicks that no control takes. */
static int WindowMouseDown(RuntimeObject* window, int x, int y) {
  (void)window;
  LOG("window MouseDown %d,%d\n", x, y);
  return 0;
}
static int WindowKeyDown(RuntimeObject* window, void* key) {
  (void)window;
  LOG("window KeyDown %s\n", QZ_TEXT(key));
  return 0;
}
static void CheckAction(RuntimeObject* box) { (void)box; LOG("check Action\n"); }

static void ReadBackLabel(const char* when) {
  void* label = Widget(sLabel);
  /* Alignments run from 0 to 1, so -1 cannot be a real one: had GTK not filled them in, the log
     would show -100%. A centered label reads 0.5 and is logged as 50%. */
  float x = -1, y = -1;
  gtk_misc_get_alignment(label, &x, &y);
  LOG("%s: label \"%s\", justify %d, alignment %d%% %d%%, wrap %d\n", when, gtk_label_get_text(label),
      gtk_label_get_justify(label), (int)(x * 100), (int)(y * 100), gtk_label_get_line_wrap(label));
}

static void Next(RuntimeObject* button) {
  (void)button;
  /* The step is counted on before it runs, so a click always moves ahead by one. The first six
     clicks run cases 0 to 5; the seventh, and any after it, reaches default and quits. */
  switch (sStep++) {
  case 0:
    LOG("step: canvas scroll, the button inside at %d\n", ctlPosGetter(sInCanvas, kLeft));
    /* The button was made at Left 150, inside the canvas, which spans 10 to 210. Reading its Left
       before and after shows whether it moves along with the picture: a shift of 5 gives 155. */
    canvasScroll(sCanvas, 5, 0, 0, 0, -10000, -10000, 1);
    LOG("after Scroll(5, 0) it is at %d\n", ctlPosGetter(sInCanvas, kLeft));
    break;
  case 1:
    LOG("step: page panel\n");
    PagePanelValueSetter(sPages, 0, 1);
    /* The panel has two pages, so 7 lies beyond them. What PagesChange logs, or does not log,
       after this line shows how the panel takes such a Value. */
    PagePanelValueSetter(sPages, 0, 7);
    break;
  case 2:
    LOG("step: static text\n");
    ReadBackLabel("as made");
    staticTextAlignSetter(sLabel, 0, 2);
    StaticTextMultilineSetter(sLabel, 0, 1);
    ReadBackLabel("right, wrapped");
    /* Set while the label is still at alignment 2, so the next line of the log can be compared
       with the one before: it shows whether a number outside the usual ones changes the
       justification GTK uses. */
    staticTextAlignSetter(sLabel, 0, 5);
    StaticTextMultilineSetter(sLabel, 0, 0);
    ReadBackLabel("alignment 5 kept, one line");
    break;
  case 3: {
    RuntimeObject* a = getArrowCursor();
    RuntimeObject* w1 = getWatchCursor();
    RuntimeObject* w2 = getWatchCursor();
    /* The watch cursor is asked for twice so that the comparison means something: w1 and w2 would
       be equal if the getter handed out one shared object. */
    LOG("step: cursors, each a new object %d\n", a != w1 && w1 != w2);
    controlMouseCursorSetter(sCanvas, 0, w1);
    appMouseCursorSetter(getAppObject(), 24, w2);
    /* Takes the application's cursor away again, so that w2 does not stay in force for the rest of
       the run. The canvas keeps the cursor set on it above. */
    appMouseCursorSetter(getAppObject(), 24, 0);
    RuntimeUnlockObject(a);
    RuntimeUnlockObject(w1);
    RuntimeUnlockObject(w2);
    LOG("theme tinges %06X %06X\n", getLightTingeColor(), getDarkTingeColor());
    break;
  }
  case 4:
    LOG("step: scroll bar bounds\n");
    /* Maximum goes down to 40 first and Minimum then up to 50, which turns the range upside down.
       Value 55 is set in that state, and raising Maximum to 60 makes the range 50 to 60, in which
       55 fits. The log shows the bar at each stage. */
    scrollerPropSetter(sScroll, kMaximum, 40);
    scrollerPropSetter(sScroll, kMinimum, 50);
    LOG("Minimum 50 above Maximum 40: enabled %d, Minimum %d, Maximum %d\n", gtk_widget_is_sensitive(Widget(sScroll)),
        scrollerPropGetter(sScroll, kMinimum), scrollerPropGetter(sScroll, kMaximum));
    scrollerPropSetter(sScroll, kValue, 55);
    LOG("Value set meanwhile reads %d\n", scrollerPropGetter(sScroll, kValue));
    scrollerPropSetter(sScroll, kMaximum, 60);
    LOG("Maximum 60: enabled %d, Value %d\n", gtk_widget_is_sensitive(Widget(sScroll)),
        scrollerPropGetter(sScroll, kValue));
    break;
  case 5: {
    /* The count is taken right before the call, so exactly one reference fewer afterwards means
       that the popup released its own. It is taken anew for tag 0 before the rows are emptied,
       since that is another object. */
    int before = sTags[1]->refCount;
    LOG("step: rows\n");
    RuntimeComboBoxRemoveRow(sPopup, 1);
    LOG("RemoveRow(1) let its tag go %d\n", sTags[1]->refCount == before - 1);
    before = sTags[0]->refCount;
    RuntimeComboBoxEmpty(sPopup);
    LOG("DeleteAllRows let the tags go %d, rows %d\n", sTags[0]->refCount == before - 1,
        RuntimeComboBoxCountGetter(sPopup, 0));
    break;
  }
  default:
    LOG("quit\n");
    ApplicationQuit(0, 0);
    break;
  }
}

/* ----- The window ----- */

static void Layout(RuntimeObject* window) {
  windowTitleSetter(window, 0, QZ_STR(kTitle));
  windowPosSetter(window, kLeft, 40);
  windowPosSetter(window, kTop, 40);
  windowPosSetter(window, kWidth, 640);
  windowPosSetter(window, kHeight, 420);
  WindowVisibleSetter(window, 0, 1);
}

static void CreateControls(RuntimeObject* window) {
  /* Eight nulls are more than any call here needs: the largest event count passed along with this
     array is 5. */
  void* const none[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  void* const shape[3] = {(void*)ShapeMouseDown, 0, 0};
  RuntimeObject* c;
  /* The window is being made: its object is not returned yet. */
  sWindow = window;

  c = Add(QZ_STR(kPushButton), QZ_STR(kNext), 540, 380, 80, 28, 5, (void* []){(void*)Next, 0, 0, 0, 0});
  pushButtonTitleSetter(c, 0, QZ_STR(kNextCaption));
  Place(c, QZ_STR(kNext));

  sPopup = Add(QZ_STR(kPopupMenu), QZ_STR(kPopup), 10, 10, 150, 26, 5, (void* []){(void*)PopupChange, 0, 0, 0, 0});
  /* The rows come from this text and not from AddRow, so it has to be in place before Place adds
     the popup to the window. The combo box gets its rows in Open instead. */
  stringSetter(sPopup, kInitialValue, QZ_STR(kPopupRows));
  RuntimeComboBoxSelectionSetter(sPopup, 0, 1); /* no pane yet: kept, no Change */
  RuntimeLockObject(sPopup);
  Place(sPopup, QZ_STR(kPopup));

  /* The ComboBox's own TextChanged is last; PopupMenu's Change before it. */
  sCombo = Add(QZ_STR(kComboBox), QZ_STR(kCombo), 170, 10, 150, 26, 6, (void* []){(void*)ComboChange, 0, 0, 0, 0, 0});
  RuntimeLockObject(sCombo);
  Place(sCombo, QZ_STR(kCombo));

  sScroll = Add(QZ_STR(kScrollBar), QZ_STR(kScroll), 10, 50, 200, 16, 6,
                (void* []){(void*)ScrollValueChanged, 0, 0, 0, 0, 0});
  /* The range is set before Value, so that 30 is given against the new Maximum of 100. The slider
     below keeps the same order. */
  scrollerPropSetter(sScroll, kMaximum, 100);
  scrollerPropSetter(sScroll, kLineStep, 5);
  scrollerPropSetter(sScroll, kPageStep, 20);
  scrollerPropSetter(sScroll, kValue, 30);
  boolSetter(sScroll, kLiveScroll, 1);
  RuntimeLockObject(sScroll);
  Place(sScroll, QZ_STR(kScroll));

  sSlider = Add(QZ_STR(kSlider), QZ_STR(kSliderName), 230, 45, 200, 26, 6,
                (void* []){(void*)SliderValueChanged, 0, 0, (void*)SliderMouseDown, 0, (void*)SliderMouseUp});
  scrollerPropSetter(sSlider, kMaximum, 100);
  scrollerPropSetter(sSlider, kValue, 50);
  RuntimeLockObject(sSlider);
  Place(sSlider, QZ_STR(kSliderName));

  sProgress = Add(QZ_STR(kProgressBar), QZ_STR(kProgress), 10, 80, 200, 20, 3, (void* []){(void*)ProgressMouseDown, 0, 0});
  progressMaximumSetter(sProgress, 0, 100);
  progressValueSetter(sProgress, 0, 40);
  RuntimeLockObject(sProgress);
  Place(sProgress, QZ_STR(kProgress));
  /* Gets neither a Maximum nor a Value, unlike the bar before it, and so stays with what the class
     gives it. */
  sBusy = Add(QZ_STR(kProgressBar), QZ_STR(kBusy), 230, 80, 200, 20, 3, none);
  RuntimeLockObject(sBusy);
  Place(sBusy, QZ_STR(kBusy));

  sGroup = Add(QZ_STR(kGroupBox), QZ_STR(kGroup), 10, 115, 200, 100, 3, (void* []){(void*)GroupMouseDown, 0, 0});
  groupCaptionSetter(sGroup, 0, QZ_STR(kGroupCaption));
  RuntimeLockObject(sGroup);
  Place(sGroup, QZ_STR(kGroup));
  /* The check box and the radio button lie within the group box, which covers 10 to 210 across and
     115 to 215 down, and they are added after it. */
  c = Add(QZ_STR(kCheckBox), QZ_STR(kCheck), 20, 140, 150, 24, 5, (void* []){(void*)CheckAction, 0, 0, 0, 0});
  checkBoxTitleSetter(c, 0, QZ_STR(kCheckCaption));
  Place(c, QZ_STR(kCheck));
  c = Add(QZ_STR(kRadioButton), QZ_STR(kRadio), 20, 170, 150, 24, 5, none);
  radioTitleSetter(c, 0, QZ_STR(kRadioCaption));
  Place(c, QZ_STR(kRadio));

  /* The tab panel before the controls on its pages. */
  sTabs = Add(QZ_STR(kTabPanel), QZ_STR(kTabs), 230, 115, 220, 100, 6, (void* []){(void*)TabsChange, 0, 0, 0, 0, 0});
  stringSetter(sTabs, kTabDefinitionField, QZ_STR(kTabDefinition));
  RuntimeLockObject(sTabs);
  Place(sTabs, QZ_STR(kTabs));
  sOnFirst = Add(QZ_STR(kStaticText), QZ_STR(kOnFirst), 240, 160, 200, 20, 4, none);
  /* Pages are numbered from 1 here: 1 puts a control on the first page and 2 on the second. It is
     set before Place, so the control already belongs to its page when the window takes it. */
  ControlTabPanelIndexSetter(sOnFirst, 0, 1);
  staticCaptionSetter(sOnFirst, 0, QZ_STR(kFirstText));
  RuntimeLockObject(sOnFirst);
  Place(sOnFirst, QZ_STR(kOnFirst));
  sOnSecond = Add(QZ_STR(kStaticText), QZ_STR(kOnSecond), 240, 185, 200, 20, 4, none);
  ControlTabPanelIndexSetter(sOnSecond, 0, 2);
  staticCaptionSetter(sOnSecond, 0, QZ_STR(kSecondText));
  RuntimeLockObject(sOnSecond);
  Place(sOnSecond, QZ_STR(kOnSecond));

  sPages = Add(QZ_STR(kPagePanel), QZ_STR(kPages), 460, 115, 170, 60, 1, (void* []){(void*)PagesChange});
  /* A page panel has no captions to count its pages by, so the number is given directly, where the
     tab panel above has its definition text. */
  intSetter(sPages, kPanelCount, 2);
  RuntimeLockObject(sPages);
  Place(sPages, QZ_STR(kPages));
  sPage1 = Add(QZ_STR(kStaticText), QZ_STR(kPage1), 470, 125, 150, 20, 4, none);
  ControlTabPanelIndexSetter(sPage1, 0, 1);
  staticCaptionSetter(sPage1, 0, QZ_STR(kPage1Text));
  RuntimeLockObject(sPage1);
  Place(sPage1, QZ_STR(kPage1));
  sPage2 = Add(QZ_STR(kStaticText), QZ_STR(kPage2), 470, 150, 150, 20, 4, none);
  ControlTabPanelIndexSetter(sPage2, 0, 2);
  staticCaptionSetter(sPage2, 0, QZ_STR(kPage2Text));
  RuntimeLockObject(sPage2);
  Place(sPage2, QZ_STR(kPage2));

  sCanvas = Add(QZ_STR(kCanvas), QZ_STR(kCanvasName), 10, 225, 200, 100, 8,
                (void* []){(void*)CanvasPaint, 0, 0, 0, (void*)CanvasMouseDown, 0, 0, 0});
  RuntimeLockObject(sCanvas);
  Place(sCanvas, QZ_STR(kCanvasName));
  sInCanvas = Add(QZ_STR(kPushButton), QZ_STR(kInCanvas), 150, 290, 50, 26, 5, none);
  pushButtonTitleSetter(sInCanvas, 0, QZ_STR(kInCanvasCaption));
  RuntimeLockObject(sInCanvas);
  Place(sInCanvas, QZ_STR(kInCanvas));

  sLabel = Add(QZ_STR(kStaticText), QZ_STR(kLabel), 230, 225, 220, 40, 4, none);
  staticCaptionSetter(sLabel, 0, QZ_STR(kLabelText));
  staticTextAlignSetter(sLabel, 0, 1);
  staticTextColorSetter(sLabel, 0, 0xC00000);
  staticAttributeSetter(sLabel, 104, 1);
  RuntimeLockObject(sLabel);
  Place(sLabel, QZ_STR(kLabel));

  sLine = Add(QZ_STR(kLine), QZ_STR(kLineName), 0, 0, 0, 0, 3, shape);
  /* Add was given zeros for place and size because a line is described by its two ends, here from
     10,340 to 200,400. */
  linePosSetter(sLine, kLineX1, 10);
  linePosSetter(sLine, kLineY1, 340);
  linePosSetter(sLine, kLineX2, 200);
  linePosSetter(sLine, kLineY2, 400);
  paneShortSetter(sLine, MIRRORED(116, 140), 2);
  paneIntSetter(sLine, MIRRORED(120, 136), 0x008000);
  RuntimeLockObject(sLine);
  Place(sLine, QZ_STR(kLineName));
  sOval = Add(QZ_STR(kOval), QZ_STR(kOvalName), 230, 330, 80, 50, 3, shape);
  paneIntSetter(sOval, MIRRORED(100, 116), 0x00A000);
  paneIntSetter(sOval, MIRRORED(104, 120), 0x000000);
  paneShortSetter(sOval, MIRRORED(108, 124), 2);
  RuntimeLockObject(sOval);
  Place(sOval, QZ_STR(kOvalName));
  sRect = Add(QZ_STR(kRectangle), QZ_STR(kRectName), 320, 330, 80, 50, 3, shape);
  paneIntSetter(sRect, MIRRORED(100, 116), 0xFFFF00);
  paneIntSetter(sRect, MIRRORED(104, 120), 0xFFFFFF);
  paneIntSetter(sRect, MIRRORED(108, 124), 0x404040);
  paneShortSetter(sRect, MIRRORED(112, 128), -3);
  RuntimeLockObject(sRect);
  Place(sRect, QZ_STR(kRectName));
  sRound = Add(QZ_STR(kRoundRectangle), QZ_STR(kRoundName), 410, 330, 80, 50, 3, shape);
  paneIntSetter(sRound, MIRRORED(100, 116), 0x8080FF);
  paneIntSetter(sRound, MIRRORED(104, 120), 0x000080);
  paneShortSetter(sRound, MIRRORED(108, 124), 1);
  /* The offsets 108, 110 and 112 are two bytes apart, so these are short fields; an int written at
     108 would spill over the one at 110. */
  paneShortSetter(sRound, MIRRORED(110, 126), 20);
  paneShortSetter(sRound, MIRRORED(112, 128), 20);
  RuntimeLockObject(sRound);
  Place(sRound, QZ_STR(kRoundName));
}

static void Open(RuntimeObject* window) {
  void* const tags[4] = {QZ_STR(kTag0), QZ_STR(kTag1), QZ_STR(kTag2), QZ_STR(kTag3)};
  int i;
  void* label;
  (void)window;
  LOG("popup rows %d, ListIndex %d", RuntimeComboBoxCountGetter(sPopup, 0), RuntimeComboBoxSelectionGetter(sPopup, 0));
  LogText(", Text ", RuntimeComboBoxTextGetter(sPopup, 0), "\n");
  for (i = 0; i < 4; ++i) {
    /* Kept in sTags as well as given to the row, so that two holders are expected and step 5 of
       Next can watch the popup's share go. */
    sTags[i] = stringToVariant(tags[i]);
    setPopupRowTag(sPopup, i, sTags[i]);
  }
  RuntimeComboBoxAddRow(sCombo, QZ_STR(kApple));
  RuntimeComboBoxAddRow(sCombo, QZ_STR(kBlue));
  RuntimeComboBoxAddRow(sCombo, QZ_STR(kCherry));
  LOG("scroll Value %d, Minimum %d, Maximum %d\n", scrollerPropGetter(sScroll, kValue),
      scrollerPropGetter(sScroll, kMinimum), scrollerPropGetter(sScroll, kMaximum));
  LOG("tabs Value %d, captions %d; first page shown %d, second page shown %d\n", tabPanelValueGetter(sTabs, 0),
      tabPanelCaptionGetter(sTabs, 1) != 0, ShownOnScreen(sOnFirst), ShownOnScreen(sOnSecond));
  LOG("pages: page one shown %d, page two shown %d\n", ShownOnScreen(sPage1), ShownOnScreen(sPage2));
  label = gtk_frame_get_label_widget(Widget(sGroup));
  /* For Latin letters a GDK key value equals the character code, which is why the cast to char
     prints the letter. */
  LOG("group caption \"%s\", mnemonic %c\n", gtk_label_get_text(label), (char)gtk_label_get_mnemonic_keyval(label));
  /* Logged last, when rows and tags are in place, so a test that waits for this line finds the
     window filled. */
  LOG("ready\n");
}

void ImageMain(void) {
  RuntimeClass* windowClass;
  RuntimeObject* app;
  int i;
  /* Opened before the runtime starts and closed after it has ended, so that handlers running in
     between can log at any time. */
  OpenEventsLog();
  RuntimeInit();
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplicationName)));
  RuntimeRegisterAppObject(app);
  RuntimeUnlockObject(app);

  windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindowName)), 0);
  /* The table is filled before the window object is made, because Layout and CreateControls are
     called while it is being made and would be missed if set afterwards. */
  windowClass->eventTable[kLayout].function = (void*)Layout;
  windowClass->eventTable[kCreateControls].function = (void*)CreateControls;
  windowClass->eventTable[kWOpen].function = (void*)Open;
  windowClass->eventTable[kWMouseDown].function = (void*)WindowMouseDown;
  windowClass->eventTable[kWKeyDown].function = (void*)WindowKeyDown;
  sWindow = RuntimeNewObject(windowClass);
  WindowDefaultConstructor(sWindow);

  RuntimeRun();
  LOG("main loop ended, painted %d\n", sPaints > 0);
  /* Released once the main loop has ended, when no handler needs the tags any more, and before
     RuntimeExit, while the runtime is still there to free them. */
  for (i = 0; i < 4; ++i) RuntimeUnlockObject(sTags[i]);
  RuntimeExit();
  CloseEventsLog();
}
