// The names of the ID3v1 genre list, for front ends that offer them to choose from.
#pragma once

#include <string_view>

namespace brevimo {

// The name at `index` (0..Id3v1GenreCount() - 1, see Id3Builder.h); empty outside.
std::string_view Id3v1GenreName(int index);

}  // namespace brevimo
