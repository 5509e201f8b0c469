// Mouse cursors as the pane framework sees them: the cursor record that
// panes, windows and the application carry, and the MouseCursor objects
// that hold one. The established cursor is not built yet.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

typedef struct _GdkCursor GdkCursor;

class MouseCursor {
public:
    // The GDK cursor shown (none: the window's default cursor); the record
    // holds one reference to it.
    GdkCursor* mGdkCursor;
    // The 'CURS' resource it was made from, else 0.
    int32_t mResourceId;
};

// Makes the cursor the one shown until another is established.
void EstablishCursor(MouseCursor* cursor);
// The cursor established last, or none.
MouseCursor* GetEstablishedCursor();
// The cursor record of a MouseCursor object, or none.
MouseCursor* CursorOfObject(RuntimeObject* object);
// A new MouseCursor object (one reference) owning the record; none, with
// the record disposed of, when no object can be made.
RuntimeObject* NewMouseCursorObject(MouseCursor* cursor);
// Drops the record's GDK cursor reference and deletes it (none: nothing).
void DisposeMouseCursor(MouseCursor* cursor);
