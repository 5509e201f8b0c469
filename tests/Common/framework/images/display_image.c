/* An application that asks about the display and the keyboard the way
 * compiled code does: ScreenCount, Screen(i) and its properties, the
 * Keyboard object's key names and modifier keys, and the application's
 * MDIWindow. It prints what it finds and ends without a main loop. */
#include "runtime_image.h"

int printf(const char*, ...);
int gdk_screen_width(void);
int gdk_screen_height(void);

int getScreenCount(void);
RuntimeObject* getScreen(int index);
int screenLeftGetter(RuntimeObject*, int);
int screenWidthGetter(RuntimeObject*, int);
int screenHeightGetter(RuntimeObject*, int);
int screenDepthGetter(RuntimeObject*, int);
RuntimeObject* getKeyboardObject(void);
int modifierKeyGetter(RuntimeObject*, int);
int asyncModifierKeyGetter(RuntimeObject*, int);
int keyboardAsyncKeyDown(RuntimeObject*, int);
void* keyboardKeyName(RuntimeObject*, int);
void RuntimeUnlockString(void*);
RuntimeObject* objGetter(RuntimeObject*, int);
int MDIWindowPosGetter(RuntimeObject*, int);
void MDIWindowPosSetter(RuntimeObject*, int, int);

QZ_STRING(kApplication, "Application");

static void PrintKeyName(RuntimeObject* keyboard, int code) {
  /* The name is the caller's to unlock, and only after printing, because the text is read out of
     it. */
  void* name = keyboardKeyName(keyboard, code);
  printf("key %d %s\n", code, QZ_TEXT(name));
  RuntimeUnlockString(name);
}

void ImageMain(void) {
  RuntimeObject* screen;
  RuntimeObject* keyboard;
  RuntimeObject* app;
  RuntimeObject* mdi;
  RuntimeInit();

  printf("screens %d\n", getScreenCount());
  screen = getScreen(0);
  /* The sizes are compared with what GDK reports instead of being printed, so the line does not
     depend on how large the display is. The depth is printed as it is. */
  printf("screen 0 at %d, %s, depth %d, available width %s\n", screenLeftGetter(screen, 0),
         screenWidthGetter(screen, 0) == gdk_screen_width() && screenHeightGetter(screen, 0) == gdk_screen_height()
             ? "as large as the display"
             : "of another size",
         screenDepthGetter(screen, 0), intGetter(screen, 52) == screenWidthGetter(screen, 0) ? "all" : "part");
  RuntimeUnlockObject(screen);
  /* Indexes start at 0, so on a display with one screen this asks for one past the last. */
  printf("screen 1 %s\n", getScreen(1) ? "exists" : "is nil");

  keyboard = getKeyboardObject();
  PrintKeyName(keyboard, 36);
  PrintKeyName(keyboard, 78);
  PrintKeyName(keyboard, 255);
  /* These read the keyboard as it is at this moment, so the values depend on which keys are held
     while the program runs. */
  printf("shift %d, async shift %d, escape down %d\n", modifierKeyGetter(keyboard, 0x200),
         asyncModifierKeyGetter(keyboard, 0x200), keyboardAsyncKeyDown(keyboard, 53));
  RuntimeUnlockObject(keyboard);

  /* This object is never registered as the running application and no main loop follows; it is
     made only to reach its MDI window. */
  app = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplication)));
  mdi = objGetter(app, 28);
  /* Written and then read back through the same indexes, 0 for left and 2 for width: setters that
     keep their values make the line read left 100 width 300. */
  MDIWindowPosSetter(mdi, 0, 100);
  MDIWindowPosSetter(mdi, 2, 300);
  printf("mdi window left %d width %d\n", MDIWindowPosGetter(mdi, 0), MDIWindowPosGetter(mdi, 2));
  /* Released in the reverse order of getting them, the window before the application it came from. */
  RuntimeUnlockObject(mdi);
  RuntimeUnlockObject(app);
  RuntimeExit();
}
