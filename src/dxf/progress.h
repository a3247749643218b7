// Progress of a long read or write, reported as the fraction done (0 to 1), a few hundred
// times at most over the whole operation.
#pragma once

#include <functional>

namespace dxf {

using Progress = std::function<void(double fraction)>;

}  // namespace dxf
