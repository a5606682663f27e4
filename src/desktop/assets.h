#pragma once

#include <QString>

namespace dorvo {

// The asset folder of a program in `programDir`: "assets" beside it (a Windows folder), else the
// installed one (share/dorvo of the same prefix), else the one of the source tree it was built from.
QString assetsDirFor(const QString& programDir);

// The asset folder of this program.
QString assetsDir();
QString assetPath(const QString& relative);

// Registers the fonts of assets/fonts under the family names the screens use, "Bricolage" and
// "JBMono". Missing files are logged; the screens then fall back to the system's faces.
void loadFonts();

} // namespace dorvo
