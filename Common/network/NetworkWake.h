// Wakes the main loop for the sockets. The main loop may wait for the next
// GTK event before its turn runs network idle; while it waits at its top
// level, the descriptors of the registered sockets are waited on too, for
// what their next poll would look at, and an event already due ends the
// wait at once; a listener that pauses before it accepts again ends the
// wait when its pause is over. Nested loops (dialogs, menus) are not woken: they do not
// poll the sockets, so waking them would only spin.
#pragma once

// Attaches the waking source to the default main context (once).
void StartNetworkWake();
