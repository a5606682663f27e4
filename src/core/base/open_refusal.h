#pragma once

#include "dorvo_exception.h"
#include "platform/open_failure.h"

namespace dorvo {

// Runs an open or reveal of the platform layer; its failure comes out as a refusal in the words
// it has for the person, so screens show it instead of "Something went wrong".
template <typename Open>
void openOrRefuse(Open&& open)
{
    try {
        open();
    } catch (const platform::OpenFailure& failure) {
        throw DorvoException(QString::fromUtf8(failure.what()));
    }
}

} // namespace dorvo
