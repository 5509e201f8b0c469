// Name resolution, lookups, the address utilities and the interface
// queries, against what the system itself reports.
#include "Common/network/NetworkUtilities.h"
#include "Common/network/SocketCore.h"
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <regex>
#include <sys/un.h>

namespace {

// Gives the address in network byte order, the form sin_addr.s_addr holds, so results compare
// directly. Pass only valid dotted text: inet_addr answers 0xFFFFFFFF for text it cannot parse,
// the same value as for 255.255.255.255.
uint32_t Numeric(const char* text)
{
    return inet_addr(text);
}

// The IPv4 entries of the system's list other than 127.0.0.1, in order.
std::vector<ifaddrs> InterfaceEntries(ifaddrs*& list)
{
    std::vector<ifaddrs> entries;
    getifaddrs(&list);
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface can be listed without an address, so the pointer is tested before the
        // family is read through it.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (((sockaddr_in*)entry->ifa_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK)) continue;
        // The copy is shallow: ifa_addr and ifa_netmask still point into the system's list, so the
        // caller must keep that list until it is done with the entries, then free it.
        entries.push_back(*entry);
    }
    return entries;
}

TEST(NetworkUtilitiesTest, HostTextResolvesNumericFirstThenByName)
{
    struct Case {
        const char* host;
        const char* address;  // nullptr: none
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"10.0.0.5", "10.0.0.5"},
        {"255.255.255.255", "255.255.255.255"},
        {"localhost", "127.0.0.1"},
        {"no such host!.invalid", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const uint32_t* resolved = ResolveHostAddress(c.host);
        if (!c.address) {
            EXPECT_EQ(resolved, nullptr) << c.host;
            continue;
        }
        // An assertion that ends the test, since the next line dereferences the pointer.
        ASSERT_NE(resolved, nullptr) << c.host;
        EXPECT_EQ(*resolved, Numeric(c.address)) << c.host;
    }
}

TEST(NetworkUtilitiesTest, Lookups)
{
    EXPECT_STREQ(DNSAddressToIP(string("localhost")).CString(), "127.0.0.1");
    EXPECT_STREQ(DNSAddressToIP(string("no such host!.invalid")).CString(), "") << "not the input";
    EXPECT_STREQ(IPAddressToDNS(string("127.0.0.1")).CString(), "127.0.0.1")
        << "a numeric address is its own canonical name";
    EXPECT_STREQ(DNSLookup(string("localhost"), 80, false).CString(), "127.0.0.1");
    EXPECT_STREQ(DNSLookup(string("127.0.0.1"), 80, false).CString(), "127.0.0.1");
    EXPECT_STREQ(DNSLookup(string("no such host!.invalid"), 80, false).CString(), "");
}

TEST(NetworkUtilitiesTest, InterfaceQueriesFollowTheSystemsList)
{
    ifaddrs* list = nullptr;
    const std::vector<ifaddrs> entries = InterfaceEntries(list);
    EXPECT_EQ(GetNetworkInterfaceCount(), (long)entries.size());
    // An index of -1 is expected to mean the first interface.
    EXPECT_EQ(GetLocalIPAddress(-1), GetLocalIPAddress(0));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(GetLocalIPAddress((long)i), ((sockaddr_in*)entries[i].ifa_addr)->sin_addr.s_addr) << i;
        EXPECT_EQ(GetNetworkInterfaceSubnetMask((long)i), ((sockaddr_in*)entries[i].ifa_netmask)->sin_addr.s_addr)
            << i;
        const std::string mac = GetMACAddress((long)i).CString();
        EXPECT_TRUE(mac.empty() || std::regex_match(mac, std::regex("[0-9A-F]{2}(:[0-9A-F]{2})*"))) << mac;
    }
    // Indexes count from 0, so the entry count is the first index out of range: with two entries,
    // 0 and 1 are valid and 2 is past the end. The address queries then give 0 and the MAC query
    // gives empty text.
    const long past = (long)entries.size();
    EXPECT_EQ(GetLocalIPAddress(past), 0u);
    EXPECT_EQ(GetNetworkInterfaceSubnetMask(past), 0u);
    EXPECT_EQ(GetBroadcastAddress(past), 0u);
    EXPECT_STREQ(GetMACAddress(past).CString(), "");
    EXPECT_EQ(GetRouterAddress(0), 0u);
    EXPECT_EQ(GetPrimaryDNSAddress(0), 0u);
    EXPECT_FALSE(SafeToConnect(string("localhost")));
    // An arbitrary nonzero start value, which shows that PPPStatus leaves its argument untouched.
    long status = 7;
    PPPStatus(status);
    EXPECT_EQ(status, 7);
    // Freed last because the entries read above point into this list.
    freeifaddrs(list);
}

TEST(NetworkUtilitiesTest, DottedAddressesAreMostSignificantFirst)
{
    // The bytes lie in memory as 192, 168, 1, 2, so a little-endian machine sees the integer
    // 0x0201A8C0; the text must still start with 192.
    EXPECT_STREQ(DottedAddress(Numeric("192.168.1.2")).CString(), "192.168.1.2");
    EXPECT_STREQ(DottedAddress(0).CString(), "0.0.0.0");
}

TEST(NetworkUtilitiesTest, AddressUtilities)
{
    sockaddr_storage address = sockaddr_storage();
    address.ss_family = AF_INET;
    ASSERT_TRUE(setup_socket(&address, "127.0.0.1", (short)htons(4242)));
    EXPECT_STREQ(AddressToString(&address).CString(), "127.0.0.1");
    EXPECT_EQ(((sockaddr_in*)&address)->sin_port, htons(4242)) << "the port goes in as it is given";
    EXPECT_FALSE(setup_socket(&address, "no such host!.invalid", 0));

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 replaces 4242 and lets the system choose a free port at Bind; getsockname below
    // learns which one, so that the client can connect to it.
    setup_socket(&address, "127.0.0.1", 0);
    ASSERT_EQ(Bind(listener, &address), 0);
    listen(listener, 1);
    EXPECT_EQ(socketfd_to_family(listener), AF_INET);
    sockaddr_storage bound = sockaddr_storage();
    socklen_t length = sizeof bound;
    getsockname(listener, (sockaddr*)&bound, &length);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    // No accept is needed: the system completes the connection in the listener's backlog.
    EXPECT_EQ(Connect(client, &bound), 0);
    sockaddr_storage peer = sockaddr_storage();
    peer.ss_family = AF_INET;
    EXPECT_EQ(GetPeerName(client, &peer), 0);
    EXPECT_STREQ(AddressToString(&peer).CString(), "127.0.0.1");
    // A descriptor of -1 is expected to give 0 too, so the text of peer, not the 0 above, shows
    // that the address was filled in.
    EXPECT_EQ(GetPeerName(-1, &peer), 0);
    close(client);
    close(listener);

    sockaddr_storage other = sockaddr_storage();
    other.ss_family = AF_INET6;
    // The text is a valid IPv6 address, so it is the family that is refused here.
    EXPECT_FALSE(setup_socket(&other, "::1", 0));
    EXPECT_EQ(Bind(0, &other), -1);
    EXPECT_STREQ(AddressToString(&other).CString(), "");

    AlertRecorder alerts;
    EXPECT_EQ(Connect(0, nullptr), -1);
    EXPECT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].condition, "sa");
}

}  // namespace
