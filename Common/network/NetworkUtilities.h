// The engine's dealings with addresses that belong to no one socket: host
// text to an IPv4 address for a TCP connect, forward and reverse lookups,
// utilities on generic socket addresses, the machine's network interfaces,
// and the reachability and dial-up calls that do nothing here. Every system
// call goes through the socket function table.
#pragma once

#include <stdint.h>

#include <sys/socket.h>

#include "Universal/QZString.h"

// The IPv4 address (network order) of the host text: the numeric form
// first, then a host lookup; none when neither gives one. The word is
// shared: copy it at once.
const uint32_t* ResolveHostAddress(const char* host);

// Lookups; empty text when they fail.
string IPAddressToDNS(const string& address);
// The first IPv4 address of the name, else the last address listed.
string DNSAddressToIP(const string& name);
// A name gives an address (of the preferred family when there is one), a
// numeric address its canonical name.
string DNSLookup(const string& host, short port, bool preferIPv6);

// Utilities on a generic socket address (each reports a nil address).
int socketfd_to_family(int descriptor);
bool setup_socket(sockaddr_storage* address, const char* host, short port);
int Connect(int descriptor, sockaddr_storage* address);
int Bind(int descriptor, sockaddr_storage* address);
int GetPeerName(int descriptor, sockaddr_storage* address);
string AddressToString(sockaddr_storage* address);

// The machine's IPv4 interfaces other than the loopback one, by index
// (-1 is taken as 0). Addresses are in network order, 0 for none.
long GetNetworkInterfaceCount();
uint32_t GetLocalIPAddress(long index);
uint32_t GetNetworkInterfaceSubnetMask(long index);
uint32_t GetBroadcastAddress(long index);
// The interface's hardware address, its bytes as two upper-case hex digits
// each, joined by ":"; empty when it has none.
string GetMACAddress(long index);
uint32_t GetRouterAddress(long index);
uint32_t GetPrimaryDNSAddress(long index);

// Nothing on this platform can say: false.
bool SafeToConnect(const string& host);
// Dial-up does not exist here: the status is left as it is.
void PPPStatus(long& status);
void PPPConnect(unsigned char userInteraction);
void PPPDisconnect();

// An IPv4 address (network order) as four decimal numbers joined by ".",
// most significant first.
string DottedAddress(uint32_t address);
