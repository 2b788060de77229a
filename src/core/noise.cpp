#include "noise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace vermix {

namespace {

// Lattice step of octave o is 2^o.
constexpr std::array<int, 8> kOctaveStep = {1, 2, 4, 8, 16, 32, 64, 128};

// The blend of two lattice heights at position m of a step: both factors
// kept apart, (1 - w) * a + w * b, so the midpoint is an exact tie.
struct BlendWeights {
    std::array<double, 129> near{};  // 1 - w, the factor of the start height
    std::array<double, 129> far{};   // w, the factor of the end height
};

BlendWeights WeightsForStep(int step) {
    BlendWeights weights;
    for (int m = 0; m <= step; ++m) {
        const double w = CosineWeight(m, step);
        weights.near[m] = 1.0 - w;
        weights.far[m] = w;
    }
    return weights;
}

// One octave's heights, column after column like the texture grid, but only
// as large as this call's lattices reach: for a 512 x 384 texture about a
// quarter of the full grid, so that much less memory is cleared and touched.
struct WorkGrid {
    WorkGrid(int columns, int rowCount)
        : rows(rowCount), cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rowCount)) {}
    std::int32_t& at(int x, int y) { return cells[static_cast<std::size_t>(x) * rows + y]; }
    std::int32_t* column(int x) { return cells.data() + static_cast<std::size_t>(x) * rows; }

    int rows;
    std::vector<std::int32_t> cells;
};

// The last lattice line of a step over `size` cells; at least one step, since
// an empty area still blends one interval. It never shrinks as the step
// doubles, so the coarsest octave reaches furthest.
int LatticeReach(int size, int h) { return std::max((size + h - 1) / h, 1) * h; }

}  // namespace

double CosineWeight(int i, int j) {
    // The ends and the midpoint are exact; evaluated, cos(pi / 2) would put
    // the midpoint one unit in the last place below one half and break ties.
    if (i == 0) return 0.0;
    if (i == j) return 1.0;
    if (2 * i == j) return 0.5;
    return (1.0 - std::cos(i * std::numbers::pi / j)) / 2.0;
}

std::int32_t RoundHalfEven(double value) {
    // lrint rounds in the current mode, which is to-nearest-even unless a
    // caller changed it; nothing in this program does.
    return static_cast<std::int32_t>(std::lrint(value));
}

void GenerateNoise(RandomSource& random, int firstOctave, int lastOctave, int width, int height,
                          TextureGrid& texture) {
    // The lattice must stay inside the grid, whoever calls.
    const int W = std::min(width, kMaxTextureWidth);
    const int H = std::min(height, kMaxTextureHeight);
    const int first = std::max(firstOctave, 0);
    const int last = std::min(lastOctave, 7);
    // One octave's heights at a time; cleared, so that even the interval an
    // empty area still blends never reads an indeterminate value.
    const int coarsest = kOctaveStep[std::max(last, 0)];
    WorkGrid work(LatticeReach(W, coarsest) + 1, LatticeReach(H, coarsest) + 1);

    for (int octave = first; octave <= last; ++octave) {
        const int h = kOctaveStep[octave];
        const int nX = (W + h - 1) / h;
        const int nY = (H + h - 1) / h;

        // Random heights on the lattice, row by row, left to right.
        for (int k = 0; k <= nY; ++k) {
            for (int l = 0; l <= nX; ++l) {
                work.at(l * h, k * h) = static_cast<std::int32_t>(Random(random, static_cast<std::uint32_t>(8 * h)));
            }
        }
        // The last row and column repeat the first, so the octave tiles.
        for (int k = 0; k <= nY; ++k) {
            for (int l = 0; l <= nX; ++l) {
                if (k == nY) work.at(l * h, nY * h) = work.at(l * h, 0);
                if (l == nX) work.at(nX * h, k * h) = work.at(0, k * h);
            }
        }

        const BlendWeights weights = WeightsForStep(h);
        // Across each lattice row. For an empty width this still runs one
        // interval, whose far end may be a stale height: only its first cell
        // (weight 0 for the far end) lies in the area, so nothing stale
        // reaches the sum.
        const int lastAcross = (W - 1) / h;
        for (int k = 0; k <= nY; ++k) {
            const int y = k * h;
            for (int l = 0; l <= lastAcross; ++l) {
                const int x0 = l * h;
                const double a = work.at(x0, y);
                const double b = work.at(x0 + h, y);
                for (int m = 0; m <= h; ++m) {
                    work.at(x0 + m, y) = RoundHalfEven(weights.near[m] * a + weights.far[m] * b);
                }
            }
        }
        // Down every column, between the rows just filled.
        const int lastDown = (H - 1) / h;
        for (int k = 0; k <= lastDown; ++k) {
            const int y0 = k * h;
            for (int x = 0; x <= W; ++x) {
                std::int32_t* cells = work.column(x) + y0;
                const double a = cells[0];
                const double b = cells[h];
                for (int m = 0; m <= h; ++m) {
                    cells[m] = RoundHalfEven(weights.near[m] * a + weights.far[m] * b);
                }
            }
        }
        // The octave's number is its weight in the sum.
        for (int x = 0; x <= W; ++x) {
            std::int32_t* sum = texture.column(x);
            const std::int32_t* heights = work.column(x);
            for (int y = 0; y <= H; ++y) sum[y] += octave * heights[y];
        }
    }
}

}  // namespace vermix
