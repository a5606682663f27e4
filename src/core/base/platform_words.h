#pragma once

#include <QString>

namespace dorvo {

// Texts a person reads that name a Windows facility, with how the same thing is said on the
// other desktops. The Windows build shows every text as it stands.
struct PlatformWords {
    const char* windows;
    const char* elsewhere;
};

// Every text that reads differently away from Windows, in one place.
extern const PlatformWords platformWords[];

// The text as this build says it: `windowsText` itself on Windows or when the table does not
// hold it, else its other wording.
QString localWords(const char* windowsText);

} // namespace dorvo
