#include "trail_fit.h"

#include <cstddef>
#include <numeric>

namespace dorvo {

std::vector<int> fittingCrumbs(const std::vector<double>& widths, double gapWidth, double available)
{
    const int count = int(widths.size());
    std::vector<int> shown(static_cast<std::size_t>(count));
    std::iota(shown.begin(), shown.end(), 0);
    if (count <= 2 || std::accumulate(widths.begin(), widths.end(), 0.0) <= available)
        return shown;
    // The ends, the gap, then crumbs from the end inwards while they fit.
    double used = widths.front() + widths.back() + gapWidth;
    int firstKept = count - 1;
    while (firstKept - 1 > 0 && used + widths[std::size_t(firstKept - 1)] <= available) {
        --firstKept;
        used += widths[std::size_t(firstKept)];
    }
    std::vector<int> fitted{0, -1};
    for (int i = firstKept; i < count; ++i)
        fitted.push_back(i);
    return fitted;
}

} // namespace dorvo
