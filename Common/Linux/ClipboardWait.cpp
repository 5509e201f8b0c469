#include "Common/Linux/ClipboardWait.h"

// Xlib's own `Window` type is renamed on the way in, so that it does not
// meet the runtime's Window class.
#define Window XlibWindow
#include <gdk/gdkx.h>
#undef Window

#include "Common/Linux/UserInputHeldBack.h"
#include "Common/kernel/NestedLoop.h"

namespace {

// What the owner answered. GTK's request outlives a read that gave up (it
// answers when the owner does, or when GTK itself gives up), so the reply
// is shared by the two and freed by whichever lets go last.
struct Reply {
    int holders = 2;
    bool arrived = false;
    gchar* text = nullptr;
    bool textOffered = false;
};

void LetGo(Reply* reply)
{
    if (--reply->holders > 0) return;
    g_free(reply->text);
    delete reply;
}

void TextArrived(GtkClipboard*, const gchar* text, gpointer data)
{
    Reply* reply = static_cast<Reply*>(data);
    reply->arrived = true;
    reply->text = g_strdup(text);
    LetGo(reply);
}

void TargetsArrived(GtkClipboard*, GdkAtom* targets, gint count, gpointer data)
{
    Reply* reply = static_cast<Reply*>(data);
    reply->arrived = true;
    reply->textOffered = targets && gtk_targets_include_text(targets, count);
    LetGo(reply);
}

// One read in progress: the reply awaited, and when the owner last sent
// something (an answer, or a piece of a large one).
struct Read {
    Reply* reply;
    gint64 lastHeard;
    ::Atom selectionProperty;
};

// Every X event before GDK reads it: a selection answer, or a piece of a
// large one written to the property GDK reads answers from, shows that the
// owner still answers.
GdkFilterReturn NoteOwnerHeard(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
    Read* read = static_cast<Read*>(data);
    const XEvent* event = static_cast<const XEvent*>(xevent);
    if (event->type == SelectionNotify ||
        (event->type == PropertyNotify && event->xproperty.state == PropertyNewValue &&
         event->xproperty.atom == read->selectionProperty))
        read->lastHeard = g_get_monotonic_time();
    return GDK_FILTER_CONTINUE;
}

bool Over(void* data)
{
    const Read* read = static_cast<const Read*>(data);
    return read->reply->arrived ||
           g_get_monotonic_time() - read->lastHeard >= (gint64)kClipboardWaitMilliseconds * 1000;
}

// Starts the request with `ask` and waits for its reply as the header says;
// the reply (its holder released by the caller) or, when the owner gave no
// answer in time, null.
template <typename Ask>
Reply* Await(GtkClipboard* clipboard, Ask ask)
{
    if (!clipboard) return nullptr;
    UserInputHeldBack held;
    Reply* reply = new Reply;
    Read read = {reply, g_get_monotonic_time(),
                 gdk_x11_get_xatom_by_name_for_display(gtk_clipboard_get_display(clipboard), "GDK_SELECTION")};
    gdk_window_add_filter(nullptr, NoteOwnerHeard, &read);
    // An owner within this process answers at once, inside the request.
    ask(clipboard, reply);
    NestedLoop wait;
    wait.EndWhen(Over, &read);
    wait.PollEvery(100);
    wait.Run();
    gdk_window_remove_filter(nullptr, NoteOwnerHeard, &read);
    if (reply->arrived) return reply;
    LetGo(reply);
    return nullptr;
}

}  // namespace

gchar* WaitForClipboardText(GtkClipboard* clipboard)
{
    Reply* reply = Await(clipboard, [](GtkClipboard* c, Reply* r) { gtk_clipboard_request_text(c, TextArrived, r); });
    if (!reply) return nullptr;
    gchar* text = reply->text;
    reply->text = nullptr;
    LetGo(reply);
    return text;
}

bool WaitForClipboardTextOffer(GtkClipboard* clipboard)
{
    Reply* reply =
        Await(clipboard, [](GtkClipboard* c, Reply* r) { gtk_clipboard_request_targets(c, TargetsArrived, r); });
    if (!reply) return false;
    const bool offered = reply->textOffered;
    LetGo(reply);
    return offered;
}
