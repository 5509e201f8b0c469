// The class builders of communications that start-up registers.
#pragma once

class ObjectDefinition;

ObjectDefinition* SocketCoreClass();
ObjectDefinition* TCPSocketClass();
ObjectDefinition* UDPSocketClass();
ObjectDefinition* DatagramClassLookup();
ObjectDefinition* ServerSocketClass();
ObjectDefinition* OldSocketClass();
ObjectDefinition* IPCSocketClass();
ObjectDefinition* SerialControlClass();
ObjectDefinition* SerialPortClass();
