#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

// Figures of the frame benches: percentiles and one printed line per series of frame times.

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

inline void printFrames(const char* what, const std::vector<double>& ms)
{
    std::printf("%-34s median %6.2f ms  p99 %6.2f ms  max %6.2f ms  (%zu frames)\n", what, percentile(ms, 0.5),
                percentile(ms, 0.99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), ms.size());
}
