// Reads of the clipboard that the application asks for (the Clipboard
// class's Text, TextAvailable and MacData) wait for the clipboard's owner,
// another program, but never longer than it keeps answering: a read gives
// up once the owner has sent nothing for kClipboardWaitMilliseconds (an
// owner that stopped, or hangs, answers nothing at all). A large text,
// which arrives in pieces, may take longer as long as its pieces keep
// coming. While a read waits, the user's keys and clicks are held back
// and go on afterwards in the order they came (UserInputHeldBack.h);
// timers and other sources run.
#pragma once

#include <gtk/gtk.h>

constexpr unsigned kClipboardWaitMilliseconds = 5000;

// The selection's text (UTF-8, to be released with g_free), or null when it
// holds none or its owner did not answer in time.
gchar* WaitForClipboardText(GtkClipboard* clipboard);
// Whether the selection offers text; false also when its owner did not
// answer in time.
bool WaitForClipboardTextOffer(GtkClipboard* clipboard);
