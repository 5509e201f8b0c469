/*
 * Checks the order and lifetime of tasks run at shutdown. Each task appends its label to a shared
 * string in its destructor, so the string shows which were destroyed and when. Both tests clear it
 * first and end with a full run, leaving no task behind.
 */
#include "Common/kernel/ShutdownTask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string gRan;

class RecordingTask : public runShutdownTask {
public:
    explicit RecordingTask(char label, runShutdownTask** victim = nullptr, bool spawn = false)
        : runShutdownTask("recording"), mLabel(label), mVictim(victim), mSpawn(spawn)
    {
    }
    ~RecordingTask() override
    {
        gRan += mLabel;
        if (mVictim && *mVictim) {
            runShutdownTask* victim = *mVictim;
            *mVictim = nullptr;
            delete victim;
        }
        if (mSpawn) new RecordingTask('+');
    }

private:
    char mLabel;
    runShutdownTask** mVictim;
    bool mSpawn;
};

TEST(ShutdownTaskTest, TasksRunOnceNewestFirst)
{
    gRan.clear();
    new RecordingTask('a');
    new RecordingTask('b');
    new RecordingTask('c');
    EXPECT_EQ(runShutdownAll(), 0);
    EXPECT_EQ(gRan, "cba");
    runShutdownAll();
    EXPECT_EQ(gRan, "cba");
}

// A task deleted early (by its owner or by another task) leaves the list;
// one created while the others run still runs.
TEST(ShutdownTaskTest, TasksLeaveTheListWhenDeletedAndJoinItWhileRunning)
{
    gRan.clear();
    runShutdownTask* gone = new RecordingTask('a');
    runShutdownTask* early = new RecordingTask('b');
    // Destroying c logs its label, deletes a through gone, then creates the '+' task: after the
    // early "b" this gives "bca+".
    new RecordingTask('c', &gone, true);
    delete early;
    EXPECT_EQ(gRan, "b");
    runShutdownAll();
    EXPECT_EQ(gRan, "bca+");
}

}  // namespace
