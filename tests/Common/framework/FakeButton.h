// Presses and releases the pointer's first button on the X server (XTest),
// as a person would; apart from the panes' code so that X11's own `Window`
// stays out of it.
#pragma once

void FakeButton1(bool down);
