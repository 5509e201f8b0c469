// What a closing window does with the sockets among its controls.
#pragma once

#include "Common/kernel/RuntimeObject.h"

extern "C" {
// Close a socket object (SocketCore and its subclasses) or a ServerSocket.
void socketClose(RuntimeObject* socket);
void ServerSocketClose(RuntimeObject* server);
}
