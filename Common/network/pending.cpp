// Entry points of communications that are not built yet. Each line defines a
// placeholder under the entry's own name (see Common/kernel/Pending.h); building
// the real function means deleting its line here.
#include "Common/network/NetworkClasses.h"
#include "Common/kernel/Pending.h"

QZ_PENDING(RemoteDebuggerStartup)
QZ_PENDING(DebugRuntimeInit)
QZ_PENDING(RuntimeDebuggerEntry)
QZ_PENDING(RuntimeDebuggerShutdown)
QZ_PENDING(IPCSocketClose)
QZ_PENDING(IPCSocketPoll)
QZ_PENDING(IPCSocketConnect)
QZ_PENDING(IPCSocketListen)
QZ_PENDING(IPCSocketRead)
QZ_PENDING(IPCSocketReadAll)
QZ_PENDING(IPCSocketWrite)
QZ_PENDING(IPCSocketLookahead)
QZ_PENDING(IPCSocketIsConnected)
QZ_PENDING(socketRemoteAddressGetter)
QZ_PENDING(socketDirectConnect)
QZ_PENDING(socketClose)
QZ_PENDING(pluginSocketReadAll)
QZ_PENDING(pluginSocketRead)
QZ_PENDING(SocketWrite)
QZ_PENDING(socketLastErrorCode)
QZ_PENDING(pluginSocketLookahead)
QZ_PENDING(socketLocalAddressGetter)
QZ_PENDING(socketPoll)
QZ_PENDING(socketGetEvents)
QZ_PENDING(pluginSocketListen)

// Class builders and registration functions not built yet (see
// Common/kernel/Pending.h): each registers the class's name and nothing else.
QZ_PENDING_CLASS(SocketCoreClass, "SocketCore")
QZ_PENDING_CLASS(TCPSocketClass, "TCPSocket")
QZ_PENDING_CLASS(UDPSocketClass, "UDPSocket")
QZ_PENDING_CLASS(DatagramClassLookup, "Datagram")
QZ_PENDING_CLASS(ServerSocketClass, "ServerSocket")
QZ_PENDING_CLASS(OldSocketClass, "Socket")
QZ_PENDING_CLASS(IPCSocketClass, "IPCSocket")
QZ_PENDING_CLASS(SerialControlClass, "Serial")
QZ_PENDING_CLASS(SerialPortClass, "SerialPort")

// The main loop gives every open Serial object its polling step each turn.
// Until the Serial class is built no Serial object can exist, so there is
// none to poll; building the class replaces this.
#include "Common/network/SerialPorts.h"

void RunFireSerial() {}

// Break: stops in the remote debugger.
QZ_PENDING_SERVICE(RuntimeDebuggerBreak)
// Stops a ServerSocket listening; windows call it for the servers among
// their controls when they close.
QZ_PENDING_SERVICE(ServerSocketClose)
