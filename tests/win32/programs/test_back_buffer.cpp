// The saver's back buffer where the system says no, one line per case:
//   capture-fails black|NOT-BLACK   a screen copy that fails leaves black
//   no-screen black|NOT-BLACK       so does a screen DC that could not be had
//   too-big refused|MADE            memory for the field cannot be had
//   picture copied|NOT-COPIED       and a copy that works shows the picture
#include <windows.h>

#include <cstdio>

#include "animation/back_buffer.h"

namespace {

bool AllBlack(const BackBuffer& buffer) {
    const vermix::PixelBuffer& image = buffer.surface->Image();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixels[static_cast<std::size_t>(y) * image.stride + x] != 0) return false;
    return true;
}

// A memory DC holding a bitmap painted in one colour.
struct Source {
    explicit Source(COLORREF colour) : dc(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, 64, -48, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        previous = SelectObject(dc, bitmap);
        const RECT all{0, 0, 64, 48};
        const HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        GdiFlush();
    }
    ~Source() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};

}  // namespace

int main() {
    {
        // A DC that no longer exists: every copy from it fails.
        const HDC gone = CreateCompatibleDC(nullptr);
        DeleteDC(gone);
        BackBuffer buffer;
        const bool made = CreateBackBuffer(buffer, 64, 48, FieldPicture{true, gone, {0, 0, 64, 48}});
        std::printf("capture-fails %s\n", made && AllBlack(buffer) ? "black" : "NOT-BLACK");
        ReleaseBackBuffer(buffer);
    }
    {
        BackBuffer buffer;
        const bool made = CreateBackBuffer(buffer, 64, 48, FieldPicture{true, nullptr, {0, 0, 64, 48}});
        std::printf("no-screen %s\n", made && AllBlack(buffer) ? "black" : "NOT-BLACK");
        ReleaseBackBuffer(buffer);
    }
    {
        BackBuffer buffer;
        const bool made = CreateBackBuffer(buffer, 200000, 200000, FieldPicture{false, nullptr, {}});
        std::printf("too-big %s\n", !made && buffer.dc == nullptr && !buffer.surface ? "refused" : "MADE");
        ReleaseBackBuffer(buffer);
    }
    {
        Source picture(RGB(10, 20, 30));
        BackBuffer buffer;
        const bool made = CreateBackBuffer(buffer, 64, 48, FieldPicture{true, picture.dc, {0, 0, 64, 48}});
        const bool copied = made && buffer.surface->ReadBackground(63, 47) == vermix::Rgb(10, 20, 30) &&
                            buffer.surface->VisibleAt(0, 0) == vermix::Rgb(10, 20, 30);
        std::printf("picture %s\n", copied ? "copied" : "NOT-COPIED");
        ReleaseBackBuffer(buffer);
    }
    return 0;
}
