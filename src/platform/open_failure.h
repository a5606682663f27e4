#pragma once

#include <stdexcept>

namespace dorvo::platform {

// What openFolder, reveal and openFile (platform.h) throw when the file or folder cannot be
// opened: what() is a sentence for the person ("No application is set to open .xyz files",
// "Could not open the folder").
class OpenFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace dorvo::platform
