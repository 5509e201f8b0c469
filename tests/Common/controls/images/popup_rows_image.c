/* An application whose window holds a PopupMenu of three rows that a Timer
 * fills further, a row every 100 ms up to 1,000 rows, while the user may
 * have its list open. After each row it logs what it reads back: the
 * count, the last row, ListIndex and Text. Change logs the row chosen and
 * quits; should no row ever be chosen, it quits by itself a minute after
 * the last row, so that a failing test does not hang. Every line goes to
 * standard output and, as it happens, to the file "events.log" of the
 * working folder. */
#include "popup_window.h"

void* RuntimeComboBoxGetRow(RuntimeObject*, int);

QZ_STRING(kTitle, "Popup rows");

enum { kMostRows = 1000 };

static int sFullAt;
static void Tick(RuntimeObject* timer) {
  const int rows = RuntimeComboBoxCountGetter(sPopup, 0);
  (void)timer;
  if (rows >= kMostRows) {
    if (!sFullAt) sFullAt = RuntimeTicks();
    if (sFullAt > 0 && RuntimeTicks() - sFullAt > 60 * 60) {
      LOG("no row chosen: quitting\n");
      sFullAt = -1;
      ApplicationQuit(0, 0);
    }
    return;
  }
  AddRow(rows);
  LOG("rows %d, ", RuntimeComboBoxCountGetter(sPopup, 0));
  LogText("last ", RuntimeComboBoxGetRow(sPopup, rows), ", ");
  LOG("ListIndex %d, ", RuntimeComboBoxSelectionGetter(sPopup, 0));
  LogText("Text ", RuntimeComboBoxTextGetter(sPopup, 0), "\n");
}

static void Open(RuntimeObject* window) {
  int i;
  (void)window;
  for (i = 0; i < 3; ++i) AddRow(i);
  LOG("ready\n");
}

void ImageMain(void) { RunPopupWindow(QZ_STR(kTitle), Open, Tick); }
