// The font record and the deferred-update list.
#include "Common/framework/DeferredUpdates.h"
#include "Common/framework/FontStructure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FontStructureTest, CopyFontReportsWhetherAnythingChanged)
{
    FontStructure a("Helvetica", 10);
    FontStructure b("Helvetica", 10);
    EXPECT_EQ(b.CopyFont(a), 0);
    // Only the case of the first letter differs from a, and that alone counts as a change; the
    // copy then brings over a's spelling.
    FontStructure c("helvetica", 10);
    EXPECT_EQ(c.CopyFont(a), 1) << "names compare with case";
    EXPECT_EQ(c.name, string("Helvetica"));
    // b already equals a in name and size, so bold is the only difference left to report.
    a.bold = 1;
    EXPECT_EQ(b.CopyFont(a), 1);
    EXPECT_EQ(b.bold, 1);
    EXPECT_EQ(FontStructure().size, 12);
}

TEST(FontStructureTest, StyleBitsOnlyEverTurnStylesOn)
{
    FontStructure f;
    f.SetMacStyle(0);
    EXPECT_EQ(f.getMacStyle(), 0);
    f.bold = 1;
    f.SetMacStyle(kFontStyleItalic);
    EXPECT_EQ(f.getMacStyle(), kFontStyleBold | kFontStyleItalic);
    // Bold was set through the field and italic by the call before; neither is cleared here, so
    // all three bits add up to 7.
    f.SetMacStyle(kFontStyleUnderline);
    EXPECT_EQ(f.getMacStyle(), 7);
}

// Labels in the order applied. It is shared by the tests, so each clears it first.
std::string gApplied;

// Logs its label, then edits the list from inside its own apply. Both edits are one-shot: they are
// cleared once done, so a later apply only logs.
struct Update : DeferredUpdateDelegate {
    explicit Update(char l) : label(l) {}
    void DeferredUpdateApply() override
    {
        gApplied += label;
        for (DeferredUpdateDelegate* victim : removeOnApply) removeDeferredUpdate(victim);
        removeOnApply.clear();
        // A delegate that names itself is registered again only if its entry has already left the
        // list when its apply runs.
        if (addOnApply && !HasDeferredUpdate(addOnApply)) addDeferredUpdate(addOnApply);
        addOnApply = nullptr;
    }
    char label;
    std::vector<DeferredUpdateDelegate*> removeOnApply;
    DeferredUpdateDelegate* addOnApply = nullptr;
};

TEST(DeferredUpdatesTest, AppliedLastRegisteredFirstAndThenEmptied)
{
    gApplied.clear();
    Update a('a'), b('b');
    addDeferredUpdate(&a);
    addDeferredUpdate(&b);
    addDeferredUpdate(&a);  // twice: applied twice
    EXPECT_TRUE(HasDeferredUpdate(&b));
    applyDeferredUpdates();
    EXPECT_EQ(gApplied, "aba");
    EXPECT_FALSE(HasDeferredUpdate(&a));
    applyDeferredUpdates();
    EXPECT_EQ(gApplied, "aba");
}

TEST(DeferredUpdatesTest, RemovalsDuringTheWalkAreNeverApplied)
{
    gApplied.clear();
    Update a('a'), b('b'), c('c');
    // b is applied first, being newest; it removes itself and a, the only entry still to come.
    b.removeOnApply = {&b, &a};
    addDeferredUpdate(&a);
    addDeferredUpdate(&b);
    applyDeferredUpdates();
    EXPECT_EQ(gApplied, "b") << "removing the entries before ends the walk";

    gApplied.clear();
    // The list is a, b, c: c runs first and takes out b, the next in line, and the walk must still
    // reach a.
    c.removeOnApply = {&b};  // a destroyed delegate removes itself
    addDeferredUpdate(&a);
    addDeferredUpdate(&b);
    addDeferredUpdate(&c);
    applyDeferredUpdates();
    EXPECT_EQ(gApplied, "ca");
    EXPECT_FALSE(HasDeferredUpdate(&a));
}

TEST(DeferredUpdatesTest, WhatAnApplyRegistersWaitsForTheNextTurn)
{
    gApplied.clear();
    Update a('a'), b('b'), c('c');
    b.addOnApply = &c;
    a.addOnApply = &a;  // asks again from its own apply
    addDeferredUpdate(&a);
    addDeferredUpdate(&b);
    applyDeferredUpdates();
    EXPECT_EQ(gApplied, "ba");
    EXPECT_TRUE(HasDeferredUpdate(&c));
    EXPECT_TRUE(HasDeferredUpdate(&a));
    applyDeferredUpdates();
    // The first turn registered c, then a, so this turn appends "ac" to "ba".
    EXPECT_EQ(gApplied, "baac") << "kept in the order registered, newest first";
    applyDeferredUpdates();
    EXPECT_EQ(gApplied, "baac");
}

}  // namespace
