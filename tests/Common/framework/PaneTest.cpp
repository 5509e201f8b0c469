// The pane base: the current pane, the delegate and the death receivers.
#include "Common/framework/Pane.h"
#include "Common/framework/PaneDelegate.h"
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes each drawing hook to a log that belongs to the test, so two panes sharing one log show
// the order of calls between them. The log must outlive the panes.
class RecordingPane : public Pane {
public:
    RecordingPane(std::string* log, const char* name = "")
        : Pane(QZ::Rect{10, 20, 40, 70}), log(log), name(name)
    {
    }
    void EstablishDrawingSurface() override { *log += std::string("establish ") + name + ";"; }
    void EstablishFont() override { *log += std::string("font ") + name + ";"; }
    void ResetDrawingSurface() override
    {
        *log += std::string("reset ") + name + ";";
        // The surface is reset while the pane is still current.
        if (currentPane != this) *log += "not current;";
    }
    std::string* log;
    const char* name;
};

}  // namespace

TEST(Pane, ConstructionKeepsTheBoundsAndDefaults)
{
    std::string log;
    RecordingPane pane(&log);
    // The rectangle lists top, left, bottom, right: 70 - 20 gives the width 50, and 40 - 10 the
    // height 30.
    EXPECT_EQ(pane.mWidth, 50);
    EXPECT_EQ(pane.mHeight, 30);
    EXPECT_EQ(pane.mFontSize, 12);
    EXPECT_EQ(pane.mTextStyle, 0u);
    EXPECT_TRUE(pane.mFontName.IsEmpty());
    EXPECT_FALSE(pane.isSubPane());
    pane.SetFontSize(9);
    EXPECT_EQ(pane.mFontSize, 9);
}

TEST(Pane, AboutToYieldResetsAndForgetsTheCurrentPane)
{
    EXPECT_EQ(nullptr, currentGraphics);
    std::string log;
    RecordingPane pane(&log);
    Pane::AboutToYield();  // no current pane: nothing happens
    EXPECT_EQ("", log);

    // Set directly and not through SelectPane, so the log holds the reset without an establish
    // before it.
    Pane::currentPane = &pane;
    Pane::AboutToYield();
    EXPECT_EQ("reset ;", log);
    EXPECT_EQ(nullptr, Pane::currentPane);
    Pane::AboutToYield();
    EXPECT_EQ("reset ;", log);
}

TEST(Pane, SelectPaneMovesTheDrawingSurface)
{
    std::string log;
    RecordingPane a(&log, "a"), b(&log, "b");
    a.SelectPane();
    EXPECT_EQ(log, "establish a;font a;");
    log.clear();
    a.SelectPane();
    EXPECT_EQ(log, "") << "already current";
    // The old pane is reset before the new one establishes its surface and then its font.
    b.SelectPane();
    EXPECT_EQ(log, "reset a;establish b;font b;");
    EXPECT_EQ(Pane::currentPane, &b);
    // Forgets b while it and the log still exist.
    Pane::AboutToYield();
}

TEST(Pane, DestroyingTheCurrentPaneOnlyForgetsIt)
{
    std::string log;
    auto* pane = new RecordingPane(&log);
    RecordingPane other(&log);
    Pane::currentPane = &other;
    delete pane;  // not current: leaves the current pane alone
    EXPECT_EQ(&other, Pane::currentPane);

    pane = new RecordingPane(&log);
    Pane::currentPane = pane;
    delete pane;
    EXPECT_EQ(nullptr, Pane::currentPane);
    EXPECT_EQ("", log);  // no reset from the destructor
}

TEST(Pane, ASecondDelegateIsReportedAndWins)
{
    std::string log;
    RecordingPane pane(&log);
    struct Delegate : PaneDelegate {
    } first, second;
    pane.addDelegate(&first);
    AlertRecorder alerts;
    pane.addDelegate(&second);
    EXPECT_TRUE(alerts.firedOnce("../Common/ClassLib/pane", 447, "not mDelegate"));
    // The alert does not refuse the call: the new delegate replaces the first.
    EXPECT_EQ(pane.mDelegate, &second);
}

namespace {

class Receiver : public PaneDeathNotificationReceiver {
public:
    void PaneImpendingDeath(Pane*) override
    {
        ++told;
        if (removeOther) {
            // Runs while the list of receivers is being walked. Clearing removeOther afterwards
            // keeps a later notification from removing it again.
            Pane::RemovePaneDeathNotificationReceiver(removeOther, true);
            removeOther = nullptr;
        }
    }
    int told = 0;
    Receiver* removeOther = nullptr;
};

}  // namespace

TEST(Pane, DeathReceiversAreToldInOrderOnceForEachEntry)
{
    std::string log;
    RecordingPane pane(&log);
    Receiver twice, once;
    Pane::AddPaneDeathNotificationReceiver(&twice);
    Pane::AddPaneDeathNotificationReceiver(&twice);
    Pane::AddPaneDeathNotificationReceiver(&once);
    // With false, one of the two entries goes, which leaves twice and once in the list.
    Pane::RemovePaneDeathNotificationReceiver(&twice, false);
    pane.NoteImpendingDeath();
    EXPECT_EQ(twice.told, 1) << "registered twice, removed once";
    EXPECT_EQ(once.told, 1);

    // A receiver that removes a later one: the length is read again.
    twice.removeOther = &once;
    // The first receiver takes out the second during the walk. The second is then past the end of
    // the shortened list, so its count stays at 1.
    pane.NoteImpendingDeath();
    EXPECT_EQ(twice.told, 2);
    EXPECT_EQ(once.told, 1);
    {
        Receiver gone;
        Pane::AddPaneDeathNotificationReceiver(&gone);
        Pane::AddPaneDeathNotificationReceiver(&gone);
    }  // its destructor removes both entries
    // What remains is one entry for twice: once went during the walk, and the destructor of gone
    // took out both of its own.
    EXPECT_EQ(Pane::cDeathReceivers.count, 1u);
    Pane::RemovePaneDeathNotificationReceiver(&twice, true);
    EXPECT_EQ(Pane::cDeathReceivers.count, 0u);
}
