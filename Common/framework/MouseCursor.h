// Mouse cursors as the pane framework sees them: the cursor record that
// panes, windows and the application carry. The cursor objects and the
// established cursor are not built yet.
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
