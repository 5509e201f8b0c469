// Where a stream stands and how long it is, in full: a file on disk may
// reach past what the streams' 32-bit Length and Position can hold (which
// give -1 there), and what reads it to its end, or adds to it, needs the
// true values. Other streams give what their slots give.
#pragma once

class RandomAccessMechanism;

// -1 when the stream has no length it can tell, or its position cannot be
// found. Neither sets the stream's last error for a value the slots could
// not hold.
long long StreamLength(RandomAccessMechanism* stream);
long long StreamPosition(RandomAccessMechanism* stream);

// Moves the stream to its end; false when that fails (the stream's last
// error says why).
bool SeekToStreamEnd(RandomAccessMechanism* stream);
