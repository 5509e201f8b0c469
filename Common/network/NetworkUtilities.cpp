/*
 * Converts between host names and address text, fills and uses generic socket addresses, and
 * answers questions about the machine's IPv4 interfaces. System calls go through Calls(), which
 * readies the function table. The text lookups get an address list from LookUp, take their answer
 * from it with AddressOfList or CanonicalNameOfList, and then free it. setup_socket fills an
 * address whose family the caller has already set; Connect, Bind and GetPeerName read that family
 * to pick a length or refuse. The interface queries hand a callback to FindInterfaceAddress, which
 * lends it the matching entry while the list is held.
 */
#include "Common/network/NetworkUtilities.h"

#include <ctype.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <net/if.h>
#include <sys/un.h>

#include "Common/network/SocketCore.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kUtilitiesFile[] = "Common/New Socket Code/NetworkUtilities";

// These utilities are offered before any socket exists: the table is
// filled on first use.
const SocketFunctions& Calls()
{
    SetupSocketCompat();
    return gSocketFunctions;
}

// The report does not end the call by itself: false lets the caller back out with its own failure
// value.
bool CheckAddress(const void* address, long line)
{
    if (address) return true;
    DisplayRuntimeError(4, kUtilitiesFile, line, "sa", nullptr);
    return false;
}

// The length of a local or IPv4 address, 0 for any other family.
socklen_t AddressLength(const sockaddr_storage* address)
{
    if (address->ss_family == AF_UNIX) {
        const sockaddr_un* local = reinterpret_cast<const sockaddr_un*>(address);
        // The path is counted up to its terminator or the end of the array, whichever comes first,
        // and 2 is added for the family field before it: "/tmp/s" gives 6 + 2 = 8.
        return (socklen_t)(strnlen(local->sun_path, sizeof local->sun_path) + 2);
    }
    return address->ss_family == AF_INET ? (socklen_t)sizeof(sockaddr_in) : 0;
}

// An IPv4 or IPv6 entry's address as text.
string EntryText(const addrinfo* entry)
{
    char text[46];
    const void* bytes = entry->ai_family == AF_INET
                            ? (const void*)&reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr
                            : (const void*)&reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
    if (!Calls().v_inet_ntop(entry->ai_family, bytes, text, sizeof text)) return string();
    return string(text);
}

// The addresses of the list, each replacing the one before, up to the
// first of the family that ends the walk.
string AddressOfList(const addrinfo* list, const string& start, int stopFamily)
{
    string result = start;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
        // With IPv6 address A, then IPv4 addresses B and C, stopping at AF_INET gives B and
        // stopping at AF_INET6 gives A. With only B and C listed, a stop at AF_INET6 is not
        // reached and the last one, C, is the answer.
        result = EntryText(entry);
        if (entry->ai_family == stopFamily) break;
    }
    return result;
}

// The first canonical name in the list; `start` is the answer when no entry carries one.
string CanonicalNameOfList(const addrinfo* list, const string& start)
{
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_canonname) return string(entry->ai_canonname);
    }
    return start;
}

// Null means the lookup failed and leaves nothing to free; a list that is returned belongs to the
// caller, who gives it to v_freeaddrinfo.
addrinfo* LookUp(const string& host, const char* service, int flags)
{
    addrinfo hints = addrinfo();
    hints.ai_flags = flags;
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list one address several times, once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (Calls().v_getaddrinfo(host.CString(), service, &hints, &list) != 0) return nullptr;
    return list;
}

// The fields of the text between separators (an empty text has one).
long CountFields(const char* text, const char* separator)
{
    const size_t step = strlen(separator);
    long count = 1;
    for (const char* p = strstr(text, separator); p; p = strstr(p + step, separator)) ++count;
    return count;
}

bool IsNumericHost(const char* host)
{
    if (CountFields(host, ".") == 4) {
        bool numbers = true;
        const char* field = host;
        for (int i = 0; i < 4 && numbers; ++i) {
            const char* end = strchr(field, '.');
            if (!end) end = field + strlen(field);
            numbers = end > field;
            for (const char* c = field; c < end && numbers; ++c) numbers = isdigit((unsigned char)*c) != 0;
            field = end + 1;
        }
        if (numbers) return true;
    }
    // "::1" has three fields between colons and two around "::", so it is numeric; "host:80" has
    // two and one, so it is not.
    const long colonFields = CountFields(host, ":");
    return colonFields == 8 || (colonFields <= 7 && CountFields(host, "::") == 2);
}

// The interface walk of the queries: the entry of that index among the
// IPv4 entries other than the loopback one; calls `read` with it while the
// list is held. The number of such entries, or -1 when the list cannot be
// read.
template <class Read>
long FindInterfaceAddress(long index, Read read)
{
    ifaddrs* list = nullptr;
    if (Calls().v_getifaddrs(&list) != 0) return -1;
    if (index == -1) index = 0;
    long count = 0;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const uint32_t address = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        if (address == Calls().v_htonl(INADDR_LOOPBACK)) continue;
        // An index below 0 matches no entry, since the count starts at 0. The entry is good only
        // inside `read`, because the list is freed below.
        if (count == index) read(entry, list);
        ++count;
    }
    Calls().v_freeifaddrs(list);
    return count;
}

uint32_t AddressOf(const sockaddr* address)
{
    return address && address->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr
                                                    : 0;
}

}  // namespace

const uint32_t* ResolveHostAddress(const char* host)
{
    static uint32_t sResolved;
    if (!host) return nullptr;
    // The numeric form's failure value is also the broadcast address:
    // only that address's own text means it.
    const in_addr_t numeric = Calls().v_inet_addr(host);
    if (numeric != INADDR_NONE || strcmp(host, "255.255.255.255") == 0) {
        sResolved = numeric;
        return &sResolved;
    }
    if (hostent* entry = Calls().v_gethostbyname(host)) {
        if (entry->h_addrtype == AF_INET && entry->h_addr_list && entry->h_addr_list[0]) {
            memcpy(&sResolved, entry->h_addr_list[0], sizeof sResolved);
            return &sResolved;
        }
    }
    return nullptr;
}

string IPAddressToDNS(const string& address)
{
    addrinfo* list = LookUp(address, nullptr, AI_PASSIVE | AI_CANONNAME);
    if (!list) return string();
    // The given address stands in when the lookup works but names nothing; empty text means that
    // the lookup itself failed.
    const string result = CanonicalNameOfList(list, address);
    Calls().v_freeaddrinfo(list);
    return result;
}

string DNSAddressToIP(const string& name)
{
    addrinfo* list = LookUp(name, nullptr, 0);
    if (!list) return string();
    const string result = AddressOfList(list, name, AF_INET);
    Calls().v_freeaddrinfo(list);
    return result;
}

string DNSLookup(const string& host, short port, bool preferIPv6)
{
    const bool numeric = IsNumericHost(host.CString());
    char service[16];
    snprintf(service, sizeof service, "%d", (int)port);
    addrinfo* list = LookUp(host, service, numeric ? AI_PASSIVE | AI_CANONNAME : 0);
    if (!list) return string();
    const string result = numeric ? CanonicalNameOfList(list, string())
                                  : AddressOfList(list, string(), preferIPv6 ? AF_INET6 : AF_INET);
    Calls().v_freeaddrinfo(list);
    return result;
}

int socketfd_to_family(int descriptor)
{
    unsigned char area[128];
    socklen_t length = sizeof area;
    if (Calls().v_getsockname(descriptor, reinterpret_cast<sockaddr*>(area), &length) != 0) return -1;
    return reinterpret_cast<sockaddr*>(area)->sa_family;
}

// The family must be in `address` before the call, for it decides how `host` is read: a path for
// AF_UNIX, a name or numeric address for AF_INET. Any other family is refused.
bool setup_socket(sockaddr_storage* address, const char* host, short port)
{
    if (!CheckAddress(address, 120)) return false;
    if (address->ss_family == AF_UNIX) {
        sockaddr_un* local = reinterpret_cast<sockaddr_un*>(address);
        const size_t length = host ? strlen(host) : 0;
        // One byte must be left for the terminator: a 108-byte path field takes at most 107
        // characters.
        if (length >= sizeof local->sun_path) return false;
        memcpy(local->sun_path, host, length);
        local->sun_path[length] = 0;
        return true;
    }
    if (address->ss_family != AF_INET) return false;
    sockaddr_in* inet = reinterpret_cast<sockaddr_in*>(address);
    inet->sin_port = (in_port_t)port;
    // With no host, the address stands for every local interface, which suits a socket that
    // listens.
    if (!host) {
        inet->sin_addr.s_addr = Calls().v_htonl(INADDR_ANY);
        return true;
    }
    const uint32_t* resolved = ResolveHostAddress(host);
    if (!resolved) return false;
    inet->sin_addr.s_addr = *resolved;
    return true;
}

int Connect(int descriptor, sockaddr_storage* address)
{
    if (!CheckAddress(address, 160)) return -1;
    const socklen_t length = AddressLength(address);
    if (!length) return -1;
    return Calls().v_connect(descriptor, reinterpret_cast<sockaddr*>(address), length);
}

int Bind(int descriptor, sockaddr_storage* address)
{
    if (!CheckAddress(address, 180)) return -1;
    if (address->ss_family != AF_INET) return -1;
    return Calls().v_bind(descriptor, reinterpret_cast<sockaddr*>(address), sizeof(sockaddr_in));
}

int GetPeerName(int descriptor, sockaddr_storage* address)
{
    if (!CheckAddress(address, 200)) return -1;
    if (descriptor == -1) return 0;
    // The family already stored in `address` sets the room offered to the kernel, so it must be
    // filled in before the call.
    socklen_t length = AddressLength(address);
    if (!length) return -1;
    return Calls().v_getpeername(descriptor, reinterpret_cast<sockaddr*>(address), &length);
}

string AddressToString(sockaddr_storage* address)
{
    if (!CheckAddress(address, 220)) return string();
    if (address->ss_family != AF_INET) return string();
    char text[1024];
    if (!Calls().v_inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(address)->sin_addr, text, sizeof text))
        return string();
    return string(text);
}

long GetNetworkInterfaceCount()
{
    // -2 matches no entry, so the walk only counts; a list that cannot be read counts as no
    // interfaces.
    const long count = FindInterfaceAddress(-2, [](ifaddrs*, ifaddrs*) {});
    return count < 0 ? 0 : count;
}

uint32_t GetLocalIPAddress(long index)
{
    uint32_t result = 0;
    FindInterfaceAddress(index, [&](ifaddrs* entry, ifaddrs*) { result = AddressOf(entry->ifa_addr); });
    return result;
}

uint32_t GetNetworkInterfaceSubnetMask(long index)
{
    uint32_t result = 0;
    FindInterfaceAddress(index, [&](ifaddrs* entry, ifaddrs*) { result = AddressOf(entry->ifa_netmask); });
    return result;
}

uint32_t GetBroadcastAddress(long index)
{
    uint32_t result = 0;
    FindInterfaceAddress(index, [&](ifaddrs* entry, ifaddrs*) {
        // The field shares its storage with the peer address of a point-to-point link, so it means
        // a broadcast address only when the flag is set.
        if (entry->ifa_flags & IFF_BROADCAST) result = AddressOf(entry->ifa_broadaddr);
    });
    return result;
}

string GetMACAddress(long index)
{
    string result;
    FindInterfaceAddress(index, [&](ifaddrs* found, ifaddrs* list) {
        // Linux lists an interface's hardware address as an entry of the
        // packet family under the same name.
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET) continue;
            if (strcasecmp(entry->ifa_name, found->ifa_name) != 0) continue;
            const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            // Three characters a byte are enough: eight bytes make 16 digits and 7 colons, 23 in
            // all, and one is left for the terminator.
            char text[3 * sizeof link->sll_addr];
            size_t used = 0;
            for (unsigned i = 0; i < link->sll_halen && i < sizeof link->sll_addr; ++i)
                used += (size_t)snprintf(text + used, sizeof text - used, i ? ":%02X" : "%02X", link->sll_addr[i]);
            // Needed for a hardware address of length 0, where the loop writes nothing and the
            // text must still end.
            text[used] = 0;
            result = string(text);
            return;
        }
    });
    return result;
}

uint32_t GetRouterAddress(long)
{
    return 0;
}

uint32_t GetPrimaryDNSAddress(long)
{
    return 0;
}

bool SafeToConnect(const string&)
{
    return false;
}

void PPPStatus(long&) {}

void PPPConnect(unsigned char) {}

void PPPDisconnect() {}

string DottedAddress(uint32_t address)
{
    const uint32_t host = Calls().v_ntohl(address);
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", (unsigned)(host >> 24), (unsigned)(host >> 16) & 0xFF,
             (unsigned)(host >> 8) & 0xFF, (unsigned)host & 0xFF);
    return string(text);
}
