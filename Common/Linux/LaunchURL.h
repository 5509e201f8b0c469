// Opening a URL in the user's web browser.
#pragma once

#include "Universal/QZString.h"

// Starts the browser with the URL as its one argument and returns at once;
// reports no failure. The browser is $BROWSER when that is an absolute
// path (read once, on the first call), otherwise the first of a fixed list
// of browsers found on the PATH; with none, nothing happens.
void LaunchURL(const string& url);

// Forgets the browser chosen by an earlier call, so that the next call reads
// the environment again (for tests).
void ForgetLaunchURLBrowser();

extern "C" void GlobalShowURL(stringStorage* url);
