/*
 * Builds the background as a black buffer of fieldWidth x fieldHeight and, unless black is asked
 * for or there is no picture, fills it row by row: a preview field samples the whole picture at
 * each pixel's centre, any other field copies the picture's pixels from the offset (left, top) and
 * leaves black whatever falls off it.
 */
#include "background.h"

#include "options.h"

namespace vermix::linux_saver {

std::vector<Colour> FieldBackground(const Picture& screen, int fieldWidth, int fieldHeight, int left, int top,
                                    bool black) {
    std::vector<Colour> field(static_cast<std::size_t>(fieldWidth) * fieldHeight, Rgb(0, 0, 0));
    if (black || screen.Empty()) return field;

    for (int y = 0; y < fieldHeight; ++y) {
        Colour* row = field.data() + static_cast<std::size_t>(y) * fieldWidth;
        if (IsPreviewWidth(fieldWidth)) {
            // The picture row under the centre of field row y is (2y+1)*height/(2*fieldHeight).
            // For a 768-row picture and a 100-row field, row 0 takes 768/200, truncated to 3.
            const auto sy = static_cast<int>((2LL * y + 1) * screen.height / (2LL * fieldHeight));
            for (int x = 0; x < fieldWidth; ++x) {
                const auto sx = static_cast<int>((2LL * x + 1) * screen.width / (2LL * fieldWidth));
                row[x] = screen.At(sx, sy);
            }
            continue;
        }
        const long long sy = static_cast<long long>(top) + y;
        // A whole row above or below the picture stays black.
        if (sy < 0 || sy >= screen.height) continue;
        for (int x = 0; x < fieldWidth; ++x) {
            const long long sx = static_cast<long long>(left) + x;
            if (sx >= 0 && sx < screen.width) row[x] = screen.At(static_cast<int>(sx), static_cast<int>(sy));
        }
    }
    return field;
}

}  // namespace vermix::linux_saver
