#pragma once

#include <QString>

namespace dorvo {

// The program's asset folder: "assets" next to the program, else the one of the source tree it
// was built from.
QString assetsDir();
QString assetPath(const QString& relative);

// Registers the fonts of assets/fonts under the family names the screens use, "Bricolage" and
// "JBMono". Missing files are logged; the screens then fall back to the system's faces.
void loadFonts();

} // namespace dorvo
