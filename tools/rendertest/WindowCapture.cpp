/*
 * Maps a window and reads its pixels back from the X server over SDL's own connection.
 * GetWindowImage fetches the picture for both readers: CaptureWindow converts any channel masks to
 * RGBA, while HashWindow accepts one pixel layout and reads the raw bytes. SwapUntilShown repeats
 * swap and capture until the picture matches. The window must be mapped before its pixels can be
 * read, so ShowTestWindow comes first.
 */
#include "rendertest/WindowCapture.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace mrth::test {
namespace {

// Scales a channel of any width to 0..255. With mask 0xF800 the shift is 11 and the maximum 31, so
// pixel 0x8000 holds 16 and gives 16 * 255 / 31 = 131. An empty mask returns early, since it would
// leave nothing to divide by.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long maximum = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / maximum);
}

}  // namespace

void ShowTestWindow(os::GlWindowHandle window) {
    SDL_ShowWindow(window.Sdl());
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the struct, so it has to be set first.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window.Sdl(), &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        // Waits until the server has handled the map request. False keeps the events that arrived
        // in the queue, for SDL_PumpEvents to take up.
        XSync(info.info.x11.display, False);
    }
    SDL_PumpEvents();
}

bool WindowServerSize(os::GlWindowHandle window, int& width, int& height, std::string& error) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window.Sdl(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        error = "not an X11 window";
        return false;
    }
    // Resize requests still under way are handled before the size is asked. On failure width and
    // height keep their old values.
    XSync(info.info.x11.display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) {
        error = "no window attributes";
        return false;
    }
    width = attributes.width;
    height = attributes.height;
    return true;
}

namespace {

struct XImageFree {
    // Frees the pixel data along with the struct.
    void operator()(XImage* picture) const { XDestroyImage(picture); }
};
using XImagePtr = std::unique_ptr<XImage, XImageFree>;

// What the window shows now, after the program's own connection has done
// what its last swap asked; null with the reason in error.
XImagePtr GetWindowImage(os::GlWindowHandle window, std::string& error) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window.Sdl(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        error = "not an X11 window";
        return nullptr;
    }
    Display* const display = info.info.x11.display;
    const ::Window xwindow = info.info.x11.window;
    XSync(display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, xwindow, &attributes) == 0) {
        error = "no window attributes";
        return nullptr;
    }
    // The size comes from the server, not SDL, because XGetImage fails when the rectangle reaches
    // outside the window. ZPixmap keeps each pixel's bits together, as both readers expect.
    XImagePtr picture(XGetImage(display, xwindow, 0, 0, static_cast<unsigned>(attributes.width),
                                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
    if (!picture) error = "XGetImage failed (is the window mapped?)";
    return picture;
}

}  // namespace

bool CaptureWindow(os::GlWindowHandle window, RgbaImage& image, std::string& error) {
    const XImagePtr picture = GetWindowImage(window, error);
    if (!picture) return false;
    image.width = picture->width;
    image.height = picture->height;
    image.pixels.resize(static_cast<std::size_t>(image.width) *
                        static_cast<std::size_t>(image.height) * 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // XGetPixel deals with byte order and pixel size, so this loop works for layouts that
            // HashWindow turns down.
            const unsigned long pixel = XGetPixel(picture.get(), x, y);
            auto* const out = const_cast<std::uint8_t*>(image.At(x, y));
            out[0] = Channel(pixel, picture->red_mask);
            out[1] = Channel(pixel, picture->green_mask);
            out[2] = Channel(pixel, picture->blue_mask);
            out[3] = 255;
        }
    }
    return true;
}

bool HashWindow(os::GlWindowHandle window, std::uint64_t& hash, RgbaImage* image,
                std::string& error) {
    const XImagePtr picture = GetWindowImage(window, error);
    if (!picture) return false;
    const int width = picture->width;
    const int height = picture->height;
    // The loop below loads 4 bytes a pixel and takes the channels by fixed shifts, so any other
    // layout is refused before hash or image is touched.
    if (picture->bits_per_pixel != 32 || picture->red_mask != 0xFF0000 ||
        picture->green_mask != 0xFF00 || picture->blue_mask != 0xFF) {
        error = "not a 24-bit screen of 32-bit pixels";
        return false;
    }
    if (image != nullptr) {
        image->width = width;
        image->height = height;
        image->pixels.assign(
            static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4,
            0);
    }
    // FNV-1a over each pixel's colour word (the padding byte dropped).
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int y = 0; y < height; ++y) {
        // Rows start bytes_per_line apart, which may be more than width * 4.
        const auto* const row = reinterpret_cast<const std::uint8_t*>(picture->data) +
                                static_cast<std::size_t>(y) *
                                    static_cast<std::size_t>(picture->bytes_per_line);
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + 4 * static_cast<std::size_t>(x), 4);
            // On a little-endian host the bytes 00 11 22 33 load as 0x33221100; the swap gives
            // 0x00112233, so red is 0x11 and equal colours hash alike for either server byte
            // order.
            if (picture->byte_order == MSBFirst) pixel = __builtin_bswap32(pixel);
            h ^= pixel & 0xFFFFFFu;
            h *= 0x100000001b3ull;
            if (image != nullptr) {
                auto* const out = const_cast<std::uint8_t*>(image->At(x, y));
                out[0] = static_cast<std::uint8_t>(pixel >> 16);
                out[1] = static_cast<std::uint8_t>(pixel >> 8);
                out[2] = static_cast<std::uint8_t>(pixel);
                out[3] = 255;
            }
        }
    }
    hash = h;
    return true;
}

// True means only that the window could be read: when the attempts run out it still returns true,
// with unequal above 0, so callers must test both. attempts must be at least 1 for unequal to be
// set.
bool SwapUntilShown(os::GlWindowHandle window, const RgbaImage& expected, int attempts,
                    std::size_t& unequal, std::string& error) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Raised only when covered: raising takes the top from other tests.
        if (attempt > 0) SDL_RaiseWindow(window.Sdl());
        SDL_GL_SwapWindow(window.Sdl());
        RgbaImage shown;
        if (!CaptureWindow(window, shown, error)) return false;
        // A larger window is fine, as only the frame's area is compared. A smaller one would send
        // At beyond the captured pixels.
        if (shown.width < expected.width || shown.height < expected.height) {
            error = "the window is smaller than the frame";
            return false;
        }
        unequal = 0;
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                const std::uint8_t* const drawn = expected.At(x, y);
                const std::uint8_t* const seen = shown.At(x, y);
                // Counts channels, not pixels, so one pixel can add up to 3. Alpha is left out
                // because the capture sets it to 255.
                for (int c = 0; c < 3; ++c) unequal += drawn[c] != seen[c] ? 1 : 0;
            }
        }
        if (unequal == 0) return true;
        SDL_Delay(50);
    }
    return true;
}

}  // namespace mrth::test
