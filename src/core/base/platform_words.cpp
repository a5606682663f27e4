/*
 * Holds the Windows wordings paired with how other desktops say them, and looks a text up in that
 * table by exact match.
 */
#include "platform_words.h"

#include <cstring>

namespace dorvo {

// The pair of nulls ends the table, and localWords stops there, so any new entry must go above it.
const PlatformWords platformWords[] = {
    {"Windows kept some of those files", "Some of those files could not go to the Trash"},
    {"Recycle Bin", "Trash"},
    {"That name won't work on Windows",
     "That name can't be used: leave out / \\ : * ? \" < > | and a dot or space at the end"},
    {"Bin", "Trash"},
    {"Recycle", "Delete"},
    {"Moved to the Bin", "Moved to the Trash"},
    {"When Windows starts", "When you sign in"},
    {"Start with Windows", "Start when you sign in"},
    {"Skip the window and wait quietly next to the clock.", "Skip the window and wait quietly in the tray."},
    {"Paired phones can look through the folders below, download, rename and delete. Deleted files go "
     "to the Recycle Bin.",
     "Paired phones can look through the folders below, download, rename and delete. Deleted files go "
     "to the Trash."},
    {nullptr, nullptr},
};

QString localWords(const char* windowsText)
{
#ifndef Q_OS_WIN
    // Matching is whole-text and byte-exact: the entry "Bin" applies only to the text "Bin", never
    // to part of a longer one.
    for (const PlatformWords* words = platformWords; words->windows; ++words) {
        if (std::strcmp(words->windows, windowsText) == 0)
            return QString::fromUtf8(words->elsewhere);
    }
#endif
    return QString::fromUtf8(windowsText);
}

} // namespace dorvo
