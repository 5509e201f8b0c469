// Mouse cursors as the pane framework sees them: the cursor record that
// panes, windows, drag items and the application carry, the MouseCursor
// objects of the language that own one, and the one established cursor.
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

// Makes a copy of the cursor the one shown until another is established:
// the copy shares the GDK cursor (one more reference) and the resource id.
// A cursor without a GDK cursor leaves none established. The argument stays
// the caller's.
void EstablishCursor(MouseCursor* cursor);
// The cursor established last, or none.
MouseCursor* GetEstablishedCursor();
// The cursor record of a MouseCursor object, or none.
MouseCursor* CursorOfObject(RuntimeObject* object);

// New cursor records, for the caller to dispose of. A standard cursor has
// no GDK cursor (the default arrow), whatever the argument.
MouseCursor* GetStandardCursor(int which);
// The built-in cursors of the list header: 6601 the two-sided arrow over a
// column border, 6602 the left side, 6603 the right side; none for any
// other id.
MouseCursor* GetCustomCursor(int id);
// A cursor of a GDK cursor type; the arrow (type 2) gets no GDK cursor,
// which means the default arrow.
MouseCursor* GetGTKCursor(int gdkCursorType);
// Drops the record's GDK cursor reference and deletes it; nothing for none.
void DisposeMouseCursor(MouseCursor* cursor);
// A new MouseCursor object owning `cursor`, with one reference for the
// caller; none, with the record disposed of, when no object can be made.
RuntimeObject* NewMouseCursorObject(MouseCursor* cursor);
