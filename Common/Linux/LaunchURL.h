// Opening a URL in the user's web browser.
#pragma once

#include "Universal/QZString.h"

// Starts the browser with the URL as its one argument and returns at once;
// reports no failure to the application. The browser is $BROWSER when that
// is an absolute path (read once, on the first call), otherwise the first
// of a fixed list of browsers found on the PATH; with none, nothing
// happens. A URL that starts with "-" could only be taken for an option
// of the browser: it is not passed on. True when a browser was started.
bool LaunchURL(const string& url);

// Forgets the browser chosen by an earlier call, so that the next call reads
// the environment again (for tests).
void ForgetLaunchURLBrowser();

extern "C" void GlobalShowURL(stringStorage* url);
