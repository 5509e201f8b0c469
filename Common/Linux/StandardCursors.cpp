// The language's standard cursors: ArrowCursor, WatchCursor and
// IBeamCursor, each a new MouseCursor object on every call.
#include <gdk/gdk.h>

#include "Common/framework/MouseCursor.h"
#include "Common/kernel/RelocEntry.h"

extern "C" {

// The arrow is the windows' default cursor: its object carries no GDK
// cursor.
RuntimeObject* getArrowCursor()
{
    QZ_ENTRY_FRAME();
    return NewMouseCursorObject(GetGTKCursor(GDK_ARROW));
}

RuntimeObject* getWatchCursor()
{
    QZ_ENTRY_FRAME();
    return NewMouseCursorObject(GetGTKCursor(GDK_WATCH));
}

RuntimeObject* getIBeamCursor()
{
    QZ_ENTRY_FRAME();
    return NewMouseCursorObject(GetGTKCursor(GDK_XTERM));
}

}  // extern "C"
