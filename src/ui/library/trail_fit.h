#pragma once

#include <vector>

namespace dorvo {

// The crumbs of a folder trail that fit `available` pixels, given each crumb's width with its
// separator and the width of the gap ("/ …") that stands for crumbs left out. The first crumb
// (the device) and the last (the folder on show) always stay; then as many as fit of those just
// before the last. Crumb indexes in order, -1 where the gap goes.
std::vector<int> fittingCrumbs(const std::vector<double>& widths, double gapWidth, double available);

} // namespace dorvo
