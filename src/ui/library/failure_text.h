#pragma once

#include <QString>

#include <exception>

namespace dorvo {

// What the library screens show for a failed operation: a refusal's own sentence, or
// "Something went wrong" for anything else (which is logged).
QString failureText(const std::exception_ptr& error);

} // namespace dorvo
