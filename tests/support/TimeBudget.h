// Tests that go over many cases whose cost grows with the machine's
// slowness (a kill at each change a commit makes, a damaged copy of a file
// for each byte): the cases are taken in an order whose every prefix is
// spread evenly over them, until a budget of time is spent. On a machine
// fast enough a test covers every case; on a slow or loaded one (an
// emulator, two busy cores) an evenly spread sample, never running past its
// time limit because the machine is slow. Each sweep prints how many cases
// it covered.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The seconds a sweep may take: well inside the 300 s a test may run,
// leaving room for what the test does besides.
constexpr double kSweepSeconds = 40;

// first..last (both included): the two ends, then ever finer halvings of
// the range between them, so that every prefix is spread evenly over it.
std::vector<long> EvenlySpreadOrder(long first, long last);

// Calls `visit` on the cases in their order until `seconds` are spent (the
// next case would end past them), but on at least `minimum` cases (or all
// there are); stops early when `visit` answers false (after a failure).
// Prints "<what>: covered K of N ..." and returns K.
long CoverWithinBudget(const std::string& what, const std::vector<long>& cases, double seconds, long minimum,
                       const std::function<bool(long)>& visit);
