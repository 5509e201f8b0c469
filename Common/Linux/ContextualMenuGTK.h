// A contextual-menu context: a hidden menu of text rows that pops up at the
// mouse pointer and tells which row was chosen. It is built from ordinary
// menu items: a root item holds the rows, and a custom action on the root
// catches the activation of any row in place of the menu-bar dispatch.
#pragma once

#include "Common/framework/Menu.h"

class Window;
class XMenuGTK;

class CMMContext {
public:
    // The root's custom action: records the activated row as the hit of
    // the context the root belongs to.
    static void HandleMenuAction(XMenuGTK* item);

    // The root item, owned; its text is "TopLevel" and its Tag refers back
    // to this context (not counted).
    RunMenuItem* mRoot;
    // The row chosen in the last pop-up, or none.
    XMenuGTK* mHit;
    // Pop-ups of this context running now (nested ones count too).
    int mPopUps;
    // Closed while popped up: it goes when the last pop-up ends.
    bool mClosePending;
};

// A context with no rows and no hit.
CMMContext* newCMMContext();
// Releases the root, and with it the rows, and deletes the context. A
// context that is popped up is hidden now and goes when its pop-up ends.
// None: nothing.
void closeCMMContext(CMMContext* context);
// Appends a row with that text and `data` (or none) as its Tag.
void addCMMContextItem(CMMContext* context, const string& text, RuntimeObject* data);
// Appends a separator row.
void addCMMContextSeparator(CMMContext* context);
// Pops the menu up at the pointer and waits until it closes; true when a
// row was chosen. A context closed meanwhile is gone when this returns
// false. The flag and the window are not used on this platform.
bool triggerCMMContext(CMMContext* context, unsigned char useCMM, Window* window);
// The text of the chosen row, or the empty string.
string GetCMMHitText(CMMContext* context);
// The Tag of the chosen row with a reference for the caller, or none.
RuntimeObject* GetCMMHitData(CMMContext* context);

// Submenus inside contextual menus are not supported: these do nothing
// and answer none.
void* addCMMParentItem(void* parent, const string& text, RuntimeObject* data);
void* addCMMContextParent(CMMContext* context, const string& text);
void* addCMMParentParent(void* parent, const string& text);
void* GetCMMHitParent(CMMContext* context);
RuntimeObject* GetCMMParentData(void* parent);
