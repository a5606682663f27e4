#pragma once

namespace dorvo {

// The order is part of the meaning: screens index colours and filters by it.
enum class FileKind { image, video, audio, doc, archive, app, other };

} // namespace dorvo
