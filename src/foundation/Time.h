#pragma once

#include <chrono>

// Time is integer nanoseconds: delays add up exactly and a stamp compares exactly with its window
// (in doubles, twenty-five 20 ms steps come to less than 0.5 s, and a stamp 1.2 s old reads as
// older than 1.2 s). Seconds as doubles appear only where time comes in or goes out so: stored
// settings, logs, constants given in seconds.
using Duration = std::chrono::nanoseconds;
// A point on the scheduler's monotonic clock (Scheduler::uptime).
using Instant = std::chrono::steady_clock::time_point;

// To the nearest nanosecond; NaN is zero, and what lies beyond about 292 years is clamped there.
constexpr Duration fromSeconds(double seconds)
{
    constexpr double limit = 9.2e9;  // seconds; int64 nanoseconds reach 9.22e9
    if (!(seconds == seconds)) return Duration::zero();
    if (seconds > limit) seconds = limit;
    if (seconds < -limit) seconds = -limit;
    return std::chrono::round<Duration>(std::chrono::duration<double>(seconds));
}

constexpr double toSeconds(Duration duration)
{
    return std::chrono::duration<double>(duration).count();
}
