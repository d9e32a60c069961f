// The sixteen colours of the text console and the attributes the viewer draws in. An
// attribute is bg << 4 | fg; a background takes only the low three bits, so a light
// colour as a background shows as its dark one.
#pragma once

#include <cstdint>

namespace palette {

constexpr uint8_t black = 0;
constexpr uint8_t blue = 1;
constexpr uint8_t red = 4;
constexpr uint8_t light_grey = 7;
constexpr uint8_t yellow = 14;

constexpr uint8_t attr(uint8_t fg, uint8_t bg) {
    return static_cast<uint8_t>((bg & 7) << 4 | (fg & 15));
}

constexpr uint8_t text = attr(yellow, blue);        // the viewing area and the title rule
constexpr uint8_t marked = attr(black, light_grey); // marked lines, the hit line, the ruler
constexpr uint8_t match = attr(light_grey, black);  // the matched text on the hit line
constexpr uint8_t alert = attr(black, red);         // the alerts on row 1, the end banner
constexpr uint8_t plain = attr(light_grey, black);  // the terminal's own colours
constexpr uint8_t prompt = attr(yellow, black);     // the texts of the prompts

} // namespace palette
