/*
 * Turns a video's shell thumbnail into PNG bytes, and sets a window's title bar to dark or light
 * to match the user's app theme. videoThumbnailPng asks the shell for a bitmap that must be a real
 * thumbnail. bitmapToPng copies its pixels as 32-bit rows from top to bottom and encodes them
 * through WIC into a stream in memory. Both return an empty string when any step fails.
 */
#include "platform/platform.h"
#include "platform/windows/text.h"

#include <windows.h>
#include <dwmapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wincodec.h>

#include <vector>

namespace dorvo::platform {
namespace {
// Releases the object and sets the pointer to null, so a second call on the same pointer does
// nothing, as videoThumbnailPng relies on.
template<typename T>
void release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The bitmap as a PNG, or nothing when it cannot be read or encoded.
std::string bitmapToPng(HBITMAP bitmap)
{
    BITMAP description{};
    if (!GetObjectW(bitmap, sizeof(description), &description) || description.bmWidth <= 0)
        return {};
    const LONG width = description.bmWidth;
    // A negative height marks a top-down bitmap, so its absolute value is the row count.
    const LONG height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks GetDIBits for rows from top to bottom. WritePixels expects that order
    // with a stride of width * 4; for example, 160 x 90 gives 57,600 bytes and a 640-byte stride.
    info.bmiHeader.biHeight = -height; // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> pixels(size_t(width) * size_t(height) * 4, 0);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows <= 0)
        return {};

    IWICImagingFactory* factory = nullptr;
    IStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    IPropertyBag2* properties = nullptr;
    const auto releaseAll = [&] {
        release(properties);
        release(frame);
        release(encoder);
        release(stream);
        release(factory);
    };
    // `||` stops at the first failed step, and releaseAll frees only what was created up to then.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory)))
        || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))
        || FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder))
        || FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache))
        || FAILED(encoder->CreateNewFrame(&frame, &properties)) || FAILED(frame->Initialize(properties))) {
        releaseAll();
        return {};
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    frame->SetSize(UINT(width), UINT(height));
    frame->SetPixelFormat(&format);
    frame->WritePixels(UINT(height), UINT(width) * 4, UINT(pixels.size()), pixels.data());
    frame->Commit();
    encoder->Commit();

    std::string png;
    STATSTG stats{};
    // After encoding, the stream's cursor sits at the end, so it is moved back to the start. Its
    // size comes from Stat, and the result is cut to the bytes actually read.
    if (SUCCEEDED(stream->Stat(&stats, STATFLAG_NONAME))) {
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        png.resize(size_t(stats.cbSize.QuadPart));
        ULONG read = 0;
        stream->Read(png.data(), ULONG(png.size()), &read);
        png.resize(read);
    }
    releaseAll();
    return png;
}
} // namespace

std::string videoThumbnailPng(const std::string& path, int size)
{
    // CoUninitialize runs only when this initialisation succeeded.
    const bool comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    std::string png;
    IShellItem* item = nullptr;
    IShellItemImageFactory* images = nullptr;
    const auto widePath = wide(path);
    if (SUCCEEDED(SHCreateItemFromParsingName(widePath.c_str(), nullptr, IID_PPV_ARGS(&item)))
        && SUCCEEDED(item->QueryInterface(IID_PPV_ARGS(&images)))) {
        HBITMAP bitmap = nullptr;
        // Only a real thumbnail (no file-type icon); it may come larger than asked.
        const HRESULT made = images->GetImage(SIZE{size, size}, SIIGBF_BIGGERSIZEOK | SIIGBF_THUMBNAILONLY, &bitmap);
        release(images);
        release(item);
        if (SUCCEEDED(made) && bitmap) {
            png = bitmapToPng(bitmap);
            DeleteObject(bitmap);
        }
    }
    release(images);
    release(item);
    if (comReady)
        CoUninitialize();
    return png;
}

// A missing or unreadable AppsUseLightTheme value leaves the title bar unchanged. A value of 0
// means apps use the dark theme.
void applyTitleBarTheme(void* windowHandle)
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size)
        != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    constexpr DWORD useImmersiveDarkMode = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
    DwmSetWindowAttribute(static_cast<HWND>(windowHandle), useImmersiveDarkMode, &dark, sizeof(dark));
}

} // namespace dorvo::platform
