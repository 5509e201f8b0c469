// A read of the clipboard waits for its owner (another program, or the X
// server when there is none) in a main loop of its own, which would hand
// the user's next key or click to the panes in the middle of the handler
// that asked. While one of these lives, what the user does (keys, clicks,
// the pointer, the wheel, focus and the close box) waits, and then goes on
// in the order it came, ahead of what GDK has read meanwhile. They nest:
// a wait begun inside another (a timer's Action reading the clipboard
// meanwhile) holds the input of its own loop too, which the wait around it
// then holds until it ends. A loop that runs inside the wait (a modal
// window or a menu that a timer shows meanwhile) gets its input as it
// comes.
#pragma once

class UserInputHeldBack {
public:
    UserInputHeldBack();
    ~UserInputHeldBack();
    UserInputHeldBack(const UserInputHeldBack&) = delete;
    UserInputHeldBack& operator=(const UserInputHeldBack&) = delete;
};
