// The real clock: monotonic nanoseconds and sleeping to an absolute deadline.
#include <time.h>

#include <cerrno>

#include "kit_internal.h"

namespace kit {

std::int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Absolute deadlines: a late wake-up shifts one frame and is not carried into the next.
void SleepUntilNs(std::int64_t ns) {
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

}  // namespace kit
