/*
 * `start` stores the current time and `elapsed_time` subtracts it from a new reading, without
 * stopping the timer.
 */
#include "common/timer.h"

#include <sys/time.h>

static zo_timer::time_of_day now() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return {static_cast<int64_t>(tv.tv_sec), static_cast<int64_t>(tv.tv_usec)};
}

void zo_timer::start() {
    start_time = now();
    running = true;
}

double zo_timer::elapsed_time() const {
    if (!running) return 0.0;
    time_of_day t = now();
    // The microsecond difference may be negative: from 10.9 to 12.1 gives 2 - 0.8 = 1.2.
    return static_cast<double>(t.seconds - start_time.seconds) +
           static_cast<double>(t.microseconds - start_time.microseconds) / 1000000.0;
}
