// An X server of the test's own (Xvfb) managed by a real window manager
// (openbox), for the few tests about what a window manager does with the
// application's windows: it honours their size hints when the user drags a
// frame or another program asks for a size. Every other GUI test runs
// without a window manager, on the display it was given.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class ServerWithWindowManager {
public:
    // Starts the server on a free display and the window manager on it,
    // and waits until the manager manages the screen. Where Xvfb, openbox
    // or xdotool is missing, or either program does not come up, Ready()
    // is false and Why() says why.
    ServerWithWindowManager();
    // Stops the window manager and the server.
    ~ServerWithWindowManager();
    ServerWithWindowManager(const ServerWithWindowManager&) = delete;
    ServerWithWindowManager& operator=(const ServerWithWindowManager&) = delete;

    bool Ready() const { return mReady; }
    const std::string& Why() const { return mWhy; }
    // The server's display name (":N"), for DISPLAY.
    const std::string& DisplayName() const { return mDisplay; }
    // Runs xdotool on the server with these arguments (several commands may
    // follow one another, as xdotool chains them); true when it succeeded.
    bool Xdotool(const std::vector<std::string>& arguments) const;

private:
    bool Start();

    bool mReady = false;
    std::string mWhy;
    std::string mDisplay;
    pid_t mServer = -1;
    pid_t mManager = -1;
};

// While one lives, DISPLAY names the server: the test's own GTK and the
// programs it starts use the server of the test's own. DISPLAY is as it
// was afterwards.
class DisplayOfServer {
public:
    explicit DisplayOfServer(const ServerWithWindowManager& server);
    ~DisplayOfServer();
    DisplayOfServer(const DisplayOfServer&) = delete;
    DisplayOfServer& operator=(const DisplayOfServer&) = delete;

private:
    bool mHadOne;
    std::string mGiven;
};
