// Mouse cursors as the pane framework sees them. The cursor objects
// themselves are not built yet.
#pragma once

class MouseCursor;

// Makes the cursor the one shown until another is established.
void EstablishCursor(MouseCursor* cursor);
