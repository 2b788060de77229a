// Multi-octave value noise: random heights on a square lattice per octave,
// blended with cosine weights across and then down, summed with the octave's
// number as its weight.
#pragma once

#include "random.h"
#include "texture_grid.h"

namespace vermix {

// Blend weight (1 - cos(i * pi / j)) / 2 for position i of step j, with the
// ends and the midpoint exact so that midpoint blends tie and round to even.
double CosineWeight(int i, int j);

// Rounds to the nearest integer, a half to the even neighbour.
std::int32_t RoundHalfEven(double value);

// Adds octaves first..last (each 0 to 7, steps 2^o) of noise over columns
// 0..width and rows 0..height (both inclusive; width <= 1024, height <= 768)
// into `texture`, which must hold 0 there (or a sum to add to).
void GenerateNoise(RandomSource& random, int firstOctave, int lastOctave, int width, int height,
                          TextureGrid& texture);

}  // namespace vermix
