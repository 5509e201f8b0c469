// Entry points of the controls that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/controls/ControlClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(mediaGetBoundPart)
QZ_PENDING(RuntimeGetMovieFromResource)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(MoviePlayerClass, "MoviePlayer")
QZ_PENDING_CLASS(MoviePlayerActionClass, "MoviePlayerAction")
QZ_PENDING_CLASS(NotePlayerClass, "NotePlayer")
QZ_PENDING_CLASS(MovieClass, "Movie")
