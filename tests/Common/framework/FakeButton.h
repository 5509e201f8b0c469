// Presses and releases the pointer's first button and keys on the X server
// (XTest), as a person would; apart from the panes' code so that X11's own
// `Window` stays out of it.
#pragma once

void FakeButton1(bool down);
// Moves the pointer to that point of the screen.
void FakePointerTo(int x, int y);
// Moves the pointer to that point of the screen and clicks there.
void FakeClickAt(int x, int y);
// Presses and releases the key of an X key symbol (XK_Down, XK_Escape...).
// A symbol that no key has is first given a key that has none.
void FakeKey(unsigned long keysym);
// Presses the key, or lets it go: held meanwhile, as a hand holds it, the
// X server repeats it.
void FakeKeyHeld(unsigned long keysym, bool down);
// The same with a modifier key held down (XK_Control_L...).
void FakeKeyWith(unsigned long modifierKeysym, unsigned long keysym);
// One notch of the wheel over the pointer: toward the user (down) or away.
void FakeWheel(bool down);
