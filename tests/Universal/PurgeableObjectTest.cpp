/*
 * Checks the shared list that orders purgeable objects from least to most recently used, and the
 * purge that walks it. Objects enter by LinkObject, move to the recent end by MarkUsed, and leave
 * by UnlinkObject or destruction. The list's two ends are static, so each test must leave it empty
 * for the next.
 */
#include "Universal/PurgeableObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records the order of purge calls; answers as told.
class Purgeable : public purgableObject {
public:
    Purgeable(char name, std::string* log, bool releases = false)
        : name(name), log(log), releases(releases)
    {
    }
    bool purge() override
    {
        *log += name;
        return releases;
    }
    char name;
    std::string* log;
    bool releases;
};

std::string Order()  // least to most recently used
{
    std::string order;
    // The cast is valid because these tests link only Purgeable objects.
    for (purgableObject* p = purgableObject::cLeastRecentlyUsed; p; p = p->newer)
        order += static_cast<Purgeable*>(p)->name;
    return order;
}

std::string ReverseOrder()
{
    std::string order;
    for (purgableObject* p = purgableObject::cMostRecentlyUsed; p; p = p->older)
        order.insert(order.begin(), static_cast<Purgeable*>(p)->name);
    return order;
}

}  // namespace

TEST(PurgeableObject, ListKeepsRecencyOfUse)
{
    std::string log;
    Purgeable p('p', &log), q('q', &log), r('r', &log);
    EXPECT_FALSE(p.linked);
    EXPECT_EQ("", Order());
    p.LinkObject();
    q.LinkObject();
    r.LinkObject();
    EXPECT_EQ("pqr", Order());
    p.MarkUsed();
    EXPECT_EQ("qrp", Order());
    EXPECT_EQ("qrp", ReverseOrder());
    p.LinkObject();  // already linked: nothing
    EXPECT_EQ("qrp", Order());
    r.UnlinkObject();
    EXPECT_FALSE(r.linked);
    EXPECT_EQ(nullptr, r.newer);
    EXPECT_EQ(nullptr, r.older);
    // Unlinking twice must leave the neighbours alone.
    r.UnlinkObject();
    EXPECT_EQ("qp", Order());
    EXPECT_EQ("qp", ReverseOrder());
    q.UnlinkObject();
    p.UnlinkObject();
    EXPECT_EQ(nullptr, purgableObject::cLeastRecentlyUsed);
    EXPECT_EQ(nullptr, purgableObject::cMostRecentlyUsed);
}

TEST(PurgeableObject, DestroyingUnlinks)
{
    std::string log;
    {
        Purgeable only('o', &log);
        only.LinkObject();
    }
    EXPECT_EQ(nullptr, purgableObject::cLeastRecentlyUsed);
    EXPECT_EQ(nullptr, purgableObject::cMostRecentlyUsed);

    Purgeable a('a', &log), c('c', &log);
    a.LinkObject();
    {
        // Destroyed between two linked neighbours, so both a and c have to be joined up again.
        Purgeable b('b', &log);
        b.LinkObject();
        c.LinkObject();
    }
    EXPECT_EQ("ac", Order());
    EXPECT_EQ("ac", ReverseOrder());
    a.UnlinkObject();
    c.UnlinkObject();
}

TEST(PurgeableObject, PurgeStartsAtTheLeastRecentlyUsed)
{
    std::string log;
    EXPECT_FALSE(purgableObject::PurgeLeastRecentlyUsed());
    Purgeable p('p', &log), q('q', &log), r('r', &log, true);
    p.LinkObject();
    q.LinkObject();
    r.LinkObject();
    p.MarkUsed();
    EXPECT_TRUE(purgableObject::PurgeLeastRecentlyUsed());
    // q declines, r releases and ends the walk, so p is not asked.
    EXPECT_EQ("qr", log);
    r.releases = false;
    log.clear();
    EXPECT_FALSE(purgableObject::PurgeLeastRecentlyUsed());
    // With no release, each object is asked once and the list keeps its order.
    EXPECT_EQ("qrp", log);
    p.UnlinkObject();
    q.UnlinkObject();
    r.UnlinkObject();
}
