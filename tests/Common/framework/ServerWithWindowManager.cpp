/*
 * Runs a separate Xvfb server with openbox managing its screen, so that tests can send it input
 * through xdotool. The constructor looks for the programs, then Start launches the server, learns
 * its display number through a pipe, and launches the manager on that display. Each step waits for
 * the one before, because the manager needs a display that accepts connections. A failed step
 * leaves its reason in mWhy, and the processes already started are stopped. DisplayOfServer points
 * this process's DISPLAY at the server for as long as it lives.
 */
#include "ServerWithWindowManager.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// Far beyond what a loaded machine needs to start either program.
const gint64 kStartSeconds = 120;

// This process's environment with DISPLAY set to `display` (none: as it is).
std::vector<std::string> EnvironmentWith(const std::string& display)
{
    std::vector<std::string> environment;
    // The old entry is dropped before the new one is added, since a lookup in an environment with
    // two DISPLAY entries could find either. The eight compared characters include the equals
    // sign, so longer names that begin alike are kept.
    for (char** entry = environ; *entry; ++entry)
        if (display.empty() || strncmp(*entry, "DISPLAY=", 8) != 0) environment.push_back(*entry);
    if (!display.empty()) environment.push_back("DISPLAY=" + display);
    return environment;
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged while they
// are used. The closing null marks the end of the array for posix_spawnp.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// Starts the program found on the PATH, its standard output (and, when
// `quiet`, its errors) going nowhere; -1 when it cannot be started.
pid_t Spawn(std::vector<std::string> arguments, const std::string& display, bool quiet)
{
    std::vector<std::string> environment = EnvironmentWith(display);
    std::vector<char*> argv = Pointers(arguments);
    std::vector<char*> envp = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawnp returns an error number, and the pid is unspecified after a failure, hence the
    // reset to -1.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool OnThePath(const char* program)
{
    gchar* path = g_find_program_in_path(program);
    g_free(path);
    return path != nullptr;
}

bool Running(pid_t pid)
{
    int status = 0;
    // With WNOHANG, waitpid gives 0 only while the child still runs. A child that has ended is
    // reaped by this call.
    return waitpid(pid, &status, WNOHANG) == 0;
}

void Stop(pid_t& pid)
{
    // The guard matters because kill with -1 would signal every process this one may signal.
    // Resetting the pid makes a second Stop harmless, as when the destructor follows a failed
    // start.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

// Reads the display number Xvfb writes, with its line feed, once it takes
// connections; "" when it ends or takes too long.
std::string DisplayNumber(int fd, pid_t server)
{
    std::string number;
    const gint64 deadline = g_get_monotonic_time() + kStartSeconds * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < deadline && Running(server)) {
        pollfd ready = {fd, POLLIN, 0};
        // Waiting in slices of 100 ms lets the loop notice a dead server or the deadline, which a
        // blocking read would not.
        if (poll(&ready, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) return "";
        // Only a line feed completes the number: "12" without one could be the start of "123".
        if (c == '\n') return number;
        number += c;
    }
    return "";
}

// The window manager holds the screen's manager selection once it manages
// the screen.
bool Managed(const std::string& display, pid_t manager)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection) return false;
    // WM_S0 is the selection for screen 0. Passing False creates the atom if the manager has not
    // done so yet.
    const Atom selection = XInternAtom(connection, "WM_S0", False);
    bool managed = false;
    const gint64 deadline = g_get_monotonic_time() + kStartSeconds * G_USEC_PER_SEC;
    while (!managed && g_get_monotonic_time() < deadline && Running(manager)) {
        managed = XGetSelectionOwner(connection, selection) != None;
        if (!managed) g_usleep(50000);
    }
    XCloseDisplay(connection);
    return managed;
}

}  // namespace

ServerWithWindowManager::ServerWithWindowManager()
{
    for (const char* program : {"Xvfb", "openbox", "xdotool"}) {
        if (!OnThePath(program)) {
            mWhy = std::string(program) + " is not installed (tools/setup-debian.sh installs it): "
                                          "the test under a window manager is skipped";
            return;
        }
    }
    mReady = Start();
    if (!mReady) {
        // The manager is a client of the server, so it goes first. Stop ignores whichever was
        // never started.
        Stop(mManager);
        Stop(mServer);
    }
}

bool ServerWithWindowManager::Start()
{
    int numberPipe[2];
    if (pipe(numberPipe) != 0) {
        mWhy = "no pipe for the display number";
        return false;
    }
    // Only the write end may pass to Xvfb, which is told its descriptor number on the command
    // line.
    fcntl(numberPipe[0], F_SETFD, FD_CLOEXEC);
    // -noreset: an X server resets whenever its last client leaves.
    mServer = Spawn({"Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen", "0", "1280x1024x24",
                     "-noreset", "-nolisten", "tcp"},
                    "", true);
    // With this copy closed, the read end reports end of file once Xvfb exits.
    close(numberPipe[1]);
    const std::string number = mServer > 0 ? DisplayNumber(numberPipe[0], mServer) : "";
    close(numberPipe[0]);
    if (number.empty()) {
        mWhy = "Xvfb did not start";
        return false;
    }
    mDisplay = ":" + number;
    mManager = Spawn({"openbox", "--sm-disable"}, mDisplay, true);
    if (mManager <= 0 || !Managed(mDisplay, mManager)) {
        mWhy = "openbox did not start managing " + mDisplay;
        return false;
    }
    return true;
}

ServerWithWindowManager::~ServerWithWindowManager()
{
    Stop(mManager);
    Stop(mServer);
}

bool ServerWithWindowManager::Xdotool(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(command, mDisplay, false);
    int status = 0;
    // Success means xdotool ran to its end and exited with 0; death by a signal counts as failure.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

DisplayOfServer::DisplayOfServer(const ServerWithWindowManager& server)
{
    const char* given = getenv("DISPLAY");
    // An unset DISPLAY and an empty one both leave mGiven empty, so this flag tells the destructor
    // whether to restore or unset it.
    mHadOne = given != nullptr;
    mGiven = given ? given : "";
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
}

DisplayOfServer::~DisplayOfServer()
{
    if (mHadOne)
        setenv("DISPLAY", mGiven.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
