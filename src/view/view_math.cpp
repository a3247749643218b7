/*
 * Screen arithmetic from the zoom, taken as pixels per drawing unit, as scale_bar's length of
 * value × zoom shows.
 */
#include "view_math.h"

#include <cmath>

namespace korvel::view {

double dynamic_grid_step(double zoom)
{
    if (zoom <= 0) return 10.0;
    return std::pow(10.0, std::floor(std::log10(80.0 / zoom)));
}

bool is_major_line(double coord, double step)
{
    const double big = 10.0 * step;
    double r = std::fmod(coord, big);
    if (r < 0) r += big;
    return r < 0.1 * step;
}

ScaleBar scale_bar(double zoom)
{
    // Example: zoom 2 gives t = 75, b = 7.5 and mult 5, so a 50-unit bar 100 pixels long.
    const double t = 150.0 / zoom;
    const double p = std::floor(std::log10(t));
    const double b = t / std::pow(10.0, p);
    const double mult = b < 2 ? 1.0 : (b < 5 ? 2.0 : 5.0);
    const double v = mult * std::pow(10.0, p);
    return {v, v * zoom};
}

}  // namespace korvel::view
