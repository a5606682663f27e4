#include "platform/platform.h"

#include <libffmpegthumbnailer/videothumbnailer.h>

#include <vector>

namespace dorvo::platform {

std::string videoThumbnailPng(const std::string& path, int size)
{
    try {
        ffmpegthumbnailer::VideoThumbnailer thumbnailer(size, false, true, 8, false);
        std::vector<uint8_t> png;
        thumbnailer.generateThumbnail(path, Png, png);
        return std::string(png.begin(), png.end());
    } catch (...) {
        return {}; // not a video, unreadable, or no frame to show
    }
}

void applyTitleBarTheme(void*) {}

} // namespace dorvo::platform
