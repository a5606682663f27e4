#pragma once

// Which program of an unpacked setup runs. Plain C++: both halves of the platform layer and
// the tests use it.

#include <string>
#include <vector>

namespace dorvo::platform {

// Among the programs found in an unpacked setup, in listing order: the first whose file name
// begins with "Dorvo-Setup" (letter case counts), else the first; empty when there is none.
inline std::string pickSetup(const std::vector<std::string>& programs)
{
    for (const auto& program : programs) {
        const auto slash = program.find_last_of("\\/");
        const auto name = slash == std::string::npos ? program : program.substr(slash + 1);
        if (name.rfind("Dorvo-Setup", 0) == 0)
            return program;
    }
    return programs.empty() ? std::string() : programs.front();
}

} // namespace dorvo::platform
