/* An application whose window holds a PopupMenu of 10,000 rows, added with
 * AddRow when the window opens, and a Timer that logs a tick every 100 ms
 * for as long as the main loop turns. Change logs the row chosen and
 * quits; should no row ever be chosen, it quits by itself two minutes
 * after the window opened, so that a failing test does not hang. Every
 * line goes to standard output and, as it happens, to the file
 * "events.log" of the working folder. */
#include "popup_window.h"

QZ_STRING(kTitle, "Long popup");

enum { kRows = 10000 };

static int sOpenedAt;
static int sTicks;

static void Tick(RuntimeObject* timer) {
  (void)timer;
  LOG("tick %d\n", ++sTicks);
  if (sOpenedAt > 0 && RuntimeTicks() - sOpenedAt > 120 * 60) {
    LOG("no row chosen: quitting\n");
    sOpenedAt = -1;
    ApplicationQuit(0, 0);
  }
}

static void Open(RuntimeObject* window) {
  int i;
  (void)window;
  for (i = 0; i < kRows; ++i) AddRow(i);
  sOpenedAt = RuntimeTicks();
  LOG("rows %d, ", RuntimeComboBoxCountGetter(sPopup, 0));
  LogText("Text ", RuntimeComboBoxTextGetter(sPopup, 0), "\n");
  LOG("ready\n");
}

void ImageMain(void) { RunPopupWindow(QZ_STR(kTitle), Open, Tick); }
