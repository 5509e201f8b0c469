#include "Common/framework/Pane.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RecordingPane : public Pane {
public:
    explicit RecordingPane(std::string* log) : log(log) {}
    void ResetDrawingSurface() override
    {
        *log += "reset;";
        // The surface is reset while the pane is still current.
        if (currentPane != this) *log += "not current;";
    }
    std::string* log;
};

}  // namespace

TEST(Pane, AboutToYieldResetsAndForgetsTheCurrentPane)
{
    EXPECT_EQ(nullptr, currentGraphics);
    std::string log;
    RecordingPane pane(&log);
    Pane::AboutToYield();  // no current pane: nothing happens
    EXPECT_EQ("", log);

    Pane::currentPane = &pane;
    Pane::AboutToYield();
    EXPECT_EQ("reset;", log);
    EXPECT_EQ(nullptr, Pane::currentPane);
    Pane::AboutToYield();
    EXPECT_EQ("reset;", log);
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
