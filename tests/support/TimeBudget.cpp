#include "support/TimeBudget.h"

#include <stdio.h>
#include <time.h>

namespace {

double Now()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

}  // namespace

std::vector<long> EvenlySpreadOrder(long first, long last)
{
    std::vector<long> order;
    if (last < first) return order;
    const long long span = last - first;
    std::vector<bool> taken((size_t)span + 1, false);
    auto take = [&](long long offset) {
        if (taken[(size_t)offset]) return;
        taken[(size_t)offset] = true;
        order.push_back(first + (long)offset);
    };
    take(0);
    take(span);
    // Fractions i / steps with the bits of i reversed (1/2, 1/4, 3/4, 1/8,
    // 5/8, ...) on a grid no coarser than one case, each rounded to the
    // nearest case: every case is met, and each prefix fills the gaps left
    // by the one before.
    long long steps = 1;
    while (steps < span) steps *= 2;
    for (long long i = 1; i < steps; ++i) {
        long long reversed = 0;
        for (long long bit = 1, mirror = steps / 2; bit < steps; bit *= 2, mirror /= 2)
            if (i & bit) reversed += mirror;
        take((reversed * span + steps / 2) / steps);
    }
    return order;
}

long CoverWithinBudget(const std::string& what, const std::vector<long>& cases, double seconds, long minimum,
                       const std::function<bool(long)>& visit)
{
    const double start = Now();
    long covered = 0;
    bool stopped = false;
    for (long item : cases) {
        const double spent = Now() - start;
        if (covered >= minimum && covered > 0 && spent + spent / (double)covered > seconds) break;
        ++covered;
        if (!visit(item)) {
            stopped = true;
            break;
        }
    }
    const char* how = stopped ? ", stopped by a failure," : covered < (long)cases.size() ? ", evenly spread," : "";
    printf("%s: covered %ld of %zu%s in %.1f s\n", what.c_str(), covered, cases.size(), how, Now() - start);
    fflush(stdout);
    return covered;
}
