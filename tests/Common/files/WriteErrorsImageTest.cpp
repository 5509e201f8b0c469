// Writes that fail, from an application run by apphost
// (images/write_errors_image.c): past a file size limit the application
// lives and its streams say EFBIG; an error a flush of every stdio stream
// met on a stream becomes that stream's LastErrorCode.
#include "support/FileSizeLimit.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Runs the application (copied to the folder first) with the case.
ProgramResult RunCase(const ScratchFolder& folder, const char* which)
{
    setenv("QZ_WRITE_CASE", which, 1);
    ProgramResult result = RunProgram(folder / "app", folder / "app", {}, folder.path(), "/dev/null");
    unsetenv("QZ_WRITE_CASE");
    return result;
}

long long SizeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? (long long)status.st_size : -1;
}

// The limit a user sets with `ulimit -f 512` in a shell, which leaves the
// signal the limit raises at its default action: the runtime ignores it
// itself, and every write past the limit fails with EFBIG.
TEST(WriteErrorsImage, AWritePastTheFileSizeLimitFailsWithEFBIGAndTheApplicationLives)
{
    const rlim_t limit = 512 << 10;
    ScratchFolder folder;
    ASSERT_TRUE(CopyTestFile(WRITE_ERRORS_IMAGE, folder / "app", true));
    ProgramResult result;
    {
        FileSizeLimit limited(limit, FileSizeLimit::kStartedPrograms);
        result = RunCase(folder, "limit");
    }
    const std::string transcript = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.exited) << "ended by signal " << result.status << "\n" << transcript;
    EXPECT_EQ(result.status, 0) << transcript;
    const std::string efbig = std::to_string(EFBIG);
    EXPECT_EQ(SplitLines(result.out),
              (std::vector<std::string>{
                  "text: writes " + efbig + ", Flush " + efbig + ", Close " + efbig,
                  "binary: writes " + efbig + ", Flush " + efbig + ", Close " + efbig,
                  "alive",
              }))
        << transcript;
    // What fitted was written.
    EXPECT_EQ(SizeOf(folder / "text.out"), (long long)limit);
    EXPECT_EQ(SizeOf(folder / "binary.out"), (long long)limit);
}

// The application's own code flushes every stdio stream (fflush(NULL)), so
// the bytes a stream held are written, and fail, before the stream's own
// Flush or Close: what that flush met is the stream's LastErrorCode at its
// Flush and Close (EIO, the error being no longer known). Until then the
// writes themselves, which only filled the stream's buffer, report
// nothing.
TEST(WriteErrorsImage, AnErrorAFlushOfEveryStreamMetIsTheStreamsLastError)
{
    ScratchFolder folder;
    ASSERT_TRUE(CopyTestFile(WRITE_ERRORS_IMAGE, folder / "app", true));
    const ProgramResult result = RunCase(folder, "flushed");
    const std::string transcript = "output:\n" + result.out + "errors:\n" + result.err;
    ASSERT_TRUE(result.exited) << "ended by signal " << result.status << "\n" << transcript;
    EXPECT_EQ(result.status, 0) << transcript;
    const std::string eio = std::to_string(EIO);
    EXPECT_EQ(SplitLines(result.out), (std::vector<std::string>{
                                          "text: writes 0, Flush " + eio + ", Close " + eio,
                                          "binary: writes 0, Close " + eio,
                                          "alive",
                                      }))
        << transcript;
}

}  // namespace
