// A write past the process's file size limit (ulimit -f) raises SIGXFSZ,
// whose default action ends the program, buffered bytes lost and nothing
// said. The runtime and dbshell ignore it from start-up, as a program that
// reports its write errors does: such a write then fails with EFBIG, which
// reaches the application through the stream's LastErrorCode, and the
// shell's user through the statement that failed. An ignored signal stays
// ignored across exec, so the programs the runtime starts get its default
// action back, as a shell would start them.
#pragma once

// In the program's main, before anything else runs.
void IgnoreFileSizeSignal();

// In a child between fork and exec (it calls only what is safe there).
void RestoreFileSizeSignal();
