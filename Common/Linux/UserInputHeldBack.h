// GTK waits for the clipboard's owner (another program, or the X server
// when there is none) in a main loop of its own, which would hand the
// user's next key or click to the panes in the middle of the events of the
// one before: an edit field asks about the clipboard between a key's
// EnableMenuItems and its SelChange. While one of these lives, what the user
// does (keys, clicks, the pointer, the wheel, focus and the close box)
// waits, and then goes on in the order it came, after the events GDK had
// already read. They nest: the input goes on when the outermost one ends.
// A loop that runs inside the wait (a modal window or a menu that a timer
// shows meanwhile) gets its input as it comes.
#pragma once

class UserInputHeldBack {
public:
    UserInputHeldBack();
    ~UserInputHeldBack();
    UserInputHeldBack(const UserInputHeldBack&) = delete;
    UserInputHeldBack& operator=(const UserInputHeldBack&) = delete;
};
