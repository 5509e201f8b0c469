// How much a buffer filled from outside (a connection's received bytes, a
// serial line's) may hold unread. At the bound the runtime stops reading:
// the peer is held back by the connection's or the line's own flow
// control, not by the application's memory.
#pragma once

const long kReceiveBufferLimit = 16L * 1024 * 1024;
