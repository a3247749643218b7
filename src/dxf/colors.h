// The AutoCAD Color Index (ACI): the standard 256-entry palette and the nearest index of a colour.
#pragma once

#include <cstdint>
#include <optional>

namespace dxf {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

// The colour of an index 0..255 (0, BYBLOCK, reads as black; 7 is white); nullopt outside.
std::optional<Rgb> aci_to_rgb(int aci) noexcept;
// The index 1..255 nearest to the colour (squared RGB distance, the lowest index on a tie).
int rgb_to_aci(int r, int g, int b) noexcept;

}  // namespace dxf
