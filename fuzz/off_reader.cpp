// Fuzzes ostrel-mesh's OFF reader (see polygon_soup_target.h).
#include <cstddef>
#include <cstdint>

#include "polygon_soup_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return ostrel_fuzz::read_polygon_soup_input(".off", data, size);
}
