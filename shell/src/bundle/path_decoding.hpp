// Turning a request's URL path into the text the path table is keyed by.
#pragma once
#include <string>
#include <string_view>

namespace orvane {

// "%XY" with two hex digits becomes the byte 0xXY; a "%" not followed by two
// hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The bytes as UTF-8, each maximal invalid subsequence replaced by U+FFFD.
std::string utf8_replace_invalid(std::string_view bytes);

// Whether the bytes are UTF-8 throughout.
bool utf8_well_formed(std::string_view bytes);

}  // namespace orvane
