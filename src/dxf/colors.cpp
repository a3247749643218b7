/*
 * Builds the 256-entry ACI palette on first use and serves lookups from it. Indices 0..9 are fixed
 * colours, 10..249 are generated from 24 hues in five levels each with a paler shade, and 250..255
 * are greys. The nearest-index search compares a colour with entries 1..255 in turn.
 */
#include "colors.h"

#include <array>
#include <cmath>

namespace dxf {

namespace {

// Indices 10..249 are 24 hues 15 degrees apart, each in five intensities (255, 165, 127, 76, 38),
// every intensity followed by its half-desaturated shade.
std::array<Rgb, 256> build_table()
{
    std::array<Rgb, 256> t{};
    // Indices 0..9 are set directly.
    const Rgb first[10] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},
                           {0, 0, 255},   {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
    for (int i = 0; i < 10; ++i) t[static_cast<std::size_t>(i)] = first[i];
    const int levels[5] = {255, 165, 127, 76, 38};
    for (int hue = 0; hue < 24; ++hue) {
        // Fully saturated colour of the hue: components among 0, 63, 127, 191, 255.
        double h = hue / 4.0;   // sextant position, 0..6
        const int sextant = static_cast<int>(h);
        const double f = h - sextant;
        const int up = static_cast<int>(std::floor(255 * f));
        const int down = static_cast<int>(std::floor(255 * (1 - f)));
        int r = 0, g = 0, b = 0;
        switch (sextant) {
        case 0: r = 255; g = up; break;
        case 1: r = down == 255 ? 255 : down; g = 255; break;
        case 2: g = 255; b = up; break;
        case 3: g = down; b = 255; break;
        case 4: r = up; b = 255; break;
        default: r = 255; b = down; break;
        }
        for (int l = 0; l < 5; ++l) {
            const int L = levels[l];
            // full scales a component to the level and rounds it; pale moves it halfway toward the
            // level with integer division. At L = 127, c = 255 gives 127/127, and c = 0 gives 0
            // and then 63.
            auto full = [&](int c) { return static_cast<int>(std::lround(c * L / 255.0)); };
            auto pale = [&](int c) { int v = full(c); return v + (L - v) / 2; };
            // Each hue takes ten slots: hue 0 at level 0 fills 10 and 11, and hue 23 at level 4
            // fills 248 and 249.
            const std::size_t idx = static_cast<std::size_t>(10 + hue * 10 + l * 2);
            t[idx] = {static_cast<std::uint8_t>(full(r)), static_cast<std::uint8_t>(full(g)), static_cast<std::uint8_t>(full(b))};
            t[idx + 1] = {static_cast<std::uint8_t>(pale(r)), static_cast<std::uint8_t>(pale(g)), static_cast<std::uint8_t>(pale(b))};
        }
    }
    // Indices 250..255 are set to these grey values.
    const std::uint8_t greys[6] = {51, 80, 105, 130, 190, 255};
    for (int i = 0; i < 6; ++i) t[static_cast<std::size_t>(250 + i)] = {greys[i], greys[i], greys[i]};
    return t;
}

const std::array<Rgb, 256>& table()
{
    // The function-local static is built once, on the first call, and reused afterwards.
    static const std::array<Rgb, 256> t = build_table();
    return t;
}

}  // namespace

std::optional<Rgb> aci_to_rgb(int aci) noexcept
{
    if (aci < 0 || aci > 255) return std::nullopt;
    return table()[static_cast<std::size_t>(aci)];
}

int rgb_to_aci(int r, int g, int b) noexcept
{
    // The loop starts at 1, so index 0 is never returned; the strict < keeps the lowest index when
    // distances tie.
    int best = 7;
    long best_d = -1;
    for (int i = 1; i < 256; ++i) {
        const Rgb c = table()[static_cast<std::size_t>(i)];
        const long dr = c.r - r, dg = c.g - g, db = c.b - b;
        const long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

}  // namespace dxf
