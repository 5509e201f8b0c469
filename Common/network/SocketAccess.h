// What the entry points of the socket classes share: their objects' engine
// sockets and the steps several members take.
#pragma once

#include "Common/kernel/ObjectDefinition.h"
#include "Common/network/SocketControls.h"
#include "Universal/QZString.h"

class TCPSocket;
class UDPSocket;

inline SocketCoreControl* AsSocketObject(RuntimeObject* object)
{
    return reinterpret_cast<SocketCoreControl*>(object);
}

// The object as a socket object, after the alerts with the conditions "ctl"
// and (when the engine socket is needed) "ctl->socket"; nil after either.
SocketCoreControl* CheckedSocketObject(RuntimeObject* object, long line, bool needsEngine);
// The engine socket of a TCPSocket (or Socket) object; none for nil or any
// other object.
TCPSocket* TCPEngineOf(RuntimeObject* object);
UDPSocket* UDPEngineOf(RuntimeObject* object);
// Close: shut down and reset the engine socket, when there is one.
void CloseSocketObject(RuntimeObject* object);
// What Connect and Listen do before they open anything: one poll when
// events were recorded, a shutdown and a reset, LastErrorCode 0.
void PrepareTCPSocketObject(RuntimeObject* object, TCPSocket* socket);
// UDPSocket.Connect: binds the port anew and applies the multicast options.
void UDPSocketBind(RuntimeObject* object);
// The text labelled with the TextEncoding object's encoding (none: no
// particular encoding), its bytes unchanged; one reference for the caller.
stringStorage* LabelledText(string text, RuntimeObject* encoding);

extern ObjectConstantTemplate SocketErrorConstants[7];

// The parameters of the stream members that TCPSocket and IPCSocket both
// have: Read(byteCount, encoding = Nil), ReadAll and Lookahead(encoding =
// Nil), Write(Text).
struct StreamParameters {
    ObjectParameterTemplate read[2];
    ObjectParameterTemplate encoding[1];
    ObjectParameterTemplate write[1];
};
StreamParameters& SocketStreamParameters();
