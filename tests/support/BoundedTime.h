// Tests whose fault would be a loop (a damaged list followed round and
// round, a chain that comes back): the steps that could loop run in a child
// process forked from the test, so that the test ends, failed, instead of
// hanging when they do not end.
#pragma once

#include <functional>

// Runs `steps` in a child process forked from the test (it starts from the
// test's state, and what it changes in memory stays there) and waits for it
// at most `seconds`, far beyond what a loaded machine needs. A child still
// running then is killed, and the test fails saying so; the child's own
// failures are the test's. Only for a test process that runs no other
// thread: the child is a copy of the calling thread alone.
void EndsWithin(double seconds, const std::function<void()>& steps);
