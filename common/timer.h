#pragma once
#include <cstdint>

// Wall-clock timer in seconds and microseconds.
class zo_timer {
public:
    struct time_of_day {
        int64_t seconds = 0;
        int64_t microseconds = 0;
    };
    time_of_day start_time;
    bool running = false;

    void start();
    // Seconds since start; 0.0 for a timer that was never started.
    double elapsed_time() const;
};
