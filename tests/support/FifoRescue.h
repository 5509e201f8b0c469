// Tests of code that must not wait on a FIFO: should it wait all the same,
// the test ends, failed, instead of hanging.
#pragma once

#include <functional>
#include <string>

// Makes `call` with a rescuer beside it. Should the call not have returned
// by the deadline (far beyond what a loaded machine needs), the rescuer
// opens the writing end of the FIFO at `path` again and again, writing a few
// bytes each time, until the call returns: that ends a wait in the open
// (for a writer) and one in a read (for bytes, or for the end). True when
// the call needed the rescue.
bool CallNeededFifoRescue(const std::string& path, const std::function<void()>& call, int seconds = 90);
