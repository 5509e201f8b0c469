// The modal alert of the language: an icon, a message, an explanation in
// the small system font and up to three push buttons (action, cancel,
// alternate action). ShowModal builds a native dialog window for it, runs
// it modally and answers which button ended it.
//
// The same fields serve the language's MessageDialog objects (which embed
// them after the object header, see MessageDialogClass.h) and the dialogs
// the runtime fills for itself as local objects (MsgBox, the fatal error).
#pragma once

#include <stdint.h>

#include "Common/framework/FontStructure.h"
#include "Universal/QZString.h"

struct RuntimeObject;

class MessageDialog {
public:
    // Icon values.
    enum { kIconNone = -1, kIconNote = 0, kIconCaution = 1, kIconStop = 2, kIconQuestion = 3 };
    // Button indexes (responses, default and cancel behaviour).
    enum { kNoButton = -1, kCancelButton = 0, kActionButton = 1, kAlternateButton = 2 };

    // Icon 0, cancel and alternate buttons hidden, default button the
    // action button, cancel behaviour on the cancel button, texts empty.
    MessageDialog();
    // Releases the button objects; the strings go as members.
    ~MessageDialog();
    MessageDialog(const MessageDialog&) = delete;
    MessageDialog& operator=(const MessageDialog&) = delete;

    // The settings of a new dialog, on a zeroed record.
    void Init();
    // Releases the three button objects (first cutting their way back to
    // this dialog, so a button kept longer reads nothing freed) and, with
    // `releaseStrings`, the six strings.
    void Destroy(bool releaseStrings);

    // Shows the dialog and waits: 1 action, 0 cancel (also the window's
    // close box), 2 alternate action.
    int32_t ShowModal();
    // The same; the dialog is built the same way whatever the window.
    int32_t ShowWithin(RuntimeObject* window);

    // The language's button objects (one reference each), or null in a
    // dialog the runtime fills for itself.
    RuntimeObject* actionButton;
    RuntimeObject* cancelButton;
    RuntimeObject* alternateActionButton;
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

    // Reset by every Init; nothing reads them on this platform.
    static int32_t cActionShortcutKey;
    static int32_t cCancelShortcutKey;
    static int32_t cAlternateActionShortcutKey;

    class Imp;
};
