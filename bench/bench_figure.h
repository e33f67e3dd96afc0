#pragma once

#include <cstdio>
#include <ctime>

// Processor time of the whole process (the embedded database engine runs in it), in
// milliseconds. The machines the benches run on are shared: a step and its baseline
// compare fairly by the work they take, not by the turns the scheduler gave them.
class CpuTimer {
public:
    CpuTimer() { restart(); }
    void restart() { m_start = now(); }
    double elapsedMs() const { return now() - m_start; }

private:
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
    double m_start = 0;
};

// One measured figure on a line of its own, beside the baseline measured in the same run:
// "<what> [<rows>]: <time> ms, baseline <time> ms, ratio <r>".
inline void PrintFigure(const char* what, long long rows, double ms, double baselineMs)
{
    std::printf("%s [%lld]: %.1f ms, baseline %.1f ms, ratio %.2f\n", what, rows, ms, baselineMs,
                baselineMs > 0 ? ms / baselineMs : 0.0);
    std::fflush(stdout);
}

// A figure without a baseline.
inline void PrintFigure(const char* what, long long rows, double ms)
{
    std::printf("%s [%lld]: %.1f ms\n", what, rows, ms);
    std::fflush(stdout);
}
