// libFuzzer target: any input either reads or raises dxf::Error.
#include "dxf/reader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        auto d = dxf::read_buffer(std::string_view(reinterpret_cast<const char*>(data), size));
        d->modelspace();
    } catch (const dxf::Error&) {
    }
    return 0;
}
