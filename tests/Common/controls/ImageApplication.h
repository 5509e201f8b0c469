// An application image appended to apphost, run in a scratch folder on a
// thread of its own while a test drives it through the X server; what it
// logs to "events.log" there is read back as it happens.
#pragma once

#include "support/GtkChecks.h"
#include "support/ProgramRun.h"

#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

class ImageApplication {
public:
    explicit ImageApplication(const char* image)
    {
        mThread = std::thread([this, image] {
            mResult = RunProgram(image, image, {}, mFolder.path());
            mDone = true;
        });
    }
    ~ImageApplication()
    {
        if (mThread.joinable()) mThread.join();
    }

    std::vector<std::string> Log() const { return SplitLines(ReadTestFile(mFolder / "events.log")); }
    // Waits until the application logged the line (or ended).
    bool Logged(const std::string& line)
    {
        return WaitUntil([&] { return Contains(Log(), line) || mDone; }) && Contains(Log(), line);
    }
    bool Done() const { return mDone; }
    // Puts a file in the application's folder whole: written aside and
    // renamed into place, so that the application never reads half of it.
    bool Hand(const std::string& name, const std::string& bytes) const
    {
        const std::string aside = mFolder / (name + ".part");
        return WriteTestFile(aside, bytes) && rename(aside.c_str(), (mFolder / name).c_str()) == 0;
    }
    const ProgramResult& Finish()
    {
        mThread.join();
        return mResult;
    }

private:
    ScratchFolder mFolder;
    ProgramResult mResult;
    std::atomic<bool> mDone{false};
    std::thread mThread;
};

}  // namespace
