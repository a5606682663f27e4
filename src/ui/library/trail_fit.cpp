/*
 * Chooses which crumbs of a folder trail to show by trying four layouts, from fullest to barest,
 * and returning the first that fits. lastRoom is the width left once everything before the last
 * crumb is placed.
 */
#include "trail_fit.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace dorvo {

TrailFit fitTrail(const std::vector<double>& names, double separator, double gap, double available)
{
    const int count = int(names.size());
    if (count == 0)
        return {};
    const double last = names.back();
    const auto roomBeside = [&](double before) { return std::max(0.0, available - before); };

    const double whole = std::accumulate(names.begin(), names.end(), 0.0) + separator * (count - 1);
    if (whole <= available) {
        TrailFit all{std::vector<int>(std::size_t(count)), roomBeside(whole - last)};
        std::iota(all.crumbs.begin(), all.crumbs.end(), 0);
        return all;
    }
    // The device, the gap, then crumbs from the end inwards while they fit.
    if (count > 2) {
        // For example, with names 60 40 50 30, separator 10, gap 20 and available 150: the whole
        // trail needs 210, this start needs 130, and adding crumb 2 would need 190, so the crumbs
        // are {0, -1, 3} with lastRoom 150 − 100 = 50.
        double used = names.front() + separator + gap + separator + last;
        if (used <= available) {
            int firstKept = count - 1;
            while (firstKept - 1 > 0 && used + names[std::size_t(firstKept - 1)] + separator <= available) {
                --firstKept;
                used += names[std::size_t(firstKept)] + separator;
            }
            TrailFit fitted{{0, -1}, roomBeside(used - last)};
            for (int i = firstKept; i < count; ++i)
                fitted.crumbs.push_back(i);
            return fitted;
        }
    }
    if (count > 1 && gap + separator + last <= available)
        return {{-1, count - 1}, roomBeside(gap + separator)};
    return {{count - 1}, roomBeside(0)};
}

} // namespace dorvo
