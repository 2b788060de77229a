// The grid that holds the noise heights and then the relief's palette
// indices: 1025 columns by 769 rows, column after column, one column and one
// row more than the largest texture because the shading reads each cell's
// right and lower neighbours.
#pragma once

#include <cstdint>
#include <vector>

namespace vermix {

constexpr int kMaxTextureWidth = 1024;
constexpr int kMaxTextureHeight = 768;
constexpr int kGridColumns = kMaxTextureWidth + 1;
constexpr int kGridRows = kMaxTextureHeight + 1;

struct TextureGrid {
    // Zero-filled: no cell, read or not, ever holds an indeterminate value.
    std::vector<std::int32_t> cells = std::vector<std::int32_t>(std::size_t{kGridColumns} * kGridRows);

    std::int32_t& at(int x, int y) { return cells[static_cast<std::size_t>(x) * kGridRows + y]; }
    std::int32_t at(int x, int y) const { return cells[static_cast<std::size_t>(x) * kGridRows + y]; }
    std::int32_t* column(int x) { return cells.data() + static_cast<std::size_t>(x) * kGridRows; }
    const std::int32_t* column(int x) const { return cells.data() + static_cast<std::size_t>(x) * kGridRows; }
};

}  // namespace vermix
