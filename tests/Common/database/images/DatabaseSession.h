// One application of images/database_session_image.c, which a test drives
// command by command, reading the one line it answers to each.
#pragma once

#include <string>
#include <vector>

#include "support/ProgramRun.h"

// An answer without the ErrorMessage after its ErrorCode, which the engines
// word apart: "rows 1; 2 -> 0" of "rows 1; 2 -> 0 Success [00000]".
inline std::string WithoutMessage(const std::string& answer)
{
    const size_t arrow = answer.find(" -> ");
    if (arrow == std::string::npos) return answer;
    const size_t end = answer.find(' ', arrow + 4);
    return end == std::string::npos ? answer : answer.substr(0, end);
}

class DatabaseSession {
public:
    DatabaseSession(const std::string& program, const std::string& folder) : mSession(program, program, {}, folder) {}

    // The answer to the command, or what went wrong.
    std::string Do(const std::string& command)
    {
        if (!mSession.Send(command + "\n")) return "(input refused) " + mSession.Out();
        ++mAnswers;
        // "ready" comes first.
        if (!mSession.WaitForLines(mAnswers + 1)) return "(no answer) " + mSession.Out();
        return SplitLines(mSession.Out())[mAnswers];
    }
    bool Ready() { return mSession.Started() && mSession.WaitForLines(1); }
    ProgramResult Finish() { return mSession.Finish(); }
    ProgramResult Kill(int signal) { return mSession.Kill(signal); }

private:
    ProgramSession mSession;
    size_t mAnswers = 0;
};
