// Starting other programs with argument vectors: no shell ever reads the
// arguments, so names with spaces, quotes or semicolons stay names.
#pragma once

// Runs the tool (found through PATH) with `argv` (argv[0] its name, a null
// entry last) and waits for it; its exit status, or -1 when it could not
// be started or did not exit normally.
int RunTool(const char* const* argv);

// Starts the program at `path` with no arguments and does not wait for it
// (nothing is left behind to reap). 0 when it started, otherwise the
// system's error number of what failed, the program's own exec included.
// A file the system cannot execute directly is run by the shell as a
// script, as the standard exec functions do.
int StartProgram(const char* path);
// The same with one argument after the program's name.
int StartProgramWithArgument(const char* path, const char* argument);

// Runs the command line with "/bin/bash -c" (running the caller's command
// text is the point here), its standard output and standard error joined.
// With `capture`, answers all they wrote, untagged, once the command closes
// its output (not for the command to end); otherwise the empty text at
// once, the command's output discarded. No process is left unreaped.
class string;
string RunShellCommand(const string& commandLine, bool capture);
