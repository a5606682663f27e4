#pragma once

#include <vector>

namespace dorvo {

// How a folder trail fits the room it has.
struct TrailFit {
    // Crumb indexes in the order shown, -1 where the gap ("…") stands for crumbs left out.
    std::vector<int> crumbs;
    // The room left for the last crumb's name: where it is narrower than the name, the name is
    // elided to it.
    double lastRoom = 0;
};

// Fits a folder trail into `available` pixels, given the width of each crumb's name, of the
// separator written before every crumb shown but the first, and of the gap. The last crumb (the
// folder on show) always stays whole while it fits at all; the first (the device) stays while it
// fits beside it, and between them as many crumbs as fit from the end inwards, the gap for the
// rest. Where the device does not fit either, the gap stands before the folder; where the folder's
// name alone is too wide, it is shown alone in all the room there is.
TrailFit fitTrail(const std::vector<double>& names, double separator, double gap, double available);

} // namespace dorvo
