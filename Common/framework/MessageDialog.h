// The modal alert of the language: an icon, a message, an explanation in
// the small system font and up to three push buttons (action, cancel,
// alternate action). ShowModal builds a native dialog window for it, runs
// it modally and answers which button ended it.
//
// The language classes (MessageDialog, its button classes, MsgBox) are not
// built yet; this is the dialog the runtime itself shows.
#pragma once

#include <stdint.h>

#include "Common/framework/FontStructure.h"
#include "Universal/QZString.h"

class MessageDialog {
public:
    // Icon values.
    enum { kIconNone = -1, kIconNote = 0, kIconCaution = 1, kIconStop = 2, kIconQuestion = 3 };
    // Button indexes (responses, default and cancel behaviour).
    enum { kNoButton = -1, kCancelButton = 0, kActionButton = 1, kAlternateButton = 2 };

    // Icon 0, cancel and alternate buttons hidden, default button the
    // action button, cancel behaviour on the cancel button, texts empty.
    MessageDialog();

    // Shows the dialog and waits: 1 action, 0 cancel (also the window's
    // close box), 2 alternate action.
    int32_t ShowModal();

    int32_t icon;
    string title;
    string message;
    string explanation;
    uint8_t cancelButtonVisible;
    uint8_t alternateActionButtonVisible;
    string actionCaption;      // empty: "OK"
    string cancelCaption;      // empty: "Cancel"
    string alternateCaption;   // empty: "Alternate Action"
    int32_t defaultButtonIndex;
    int32_t cancelButtonIndex;

    class Imp;
};
