// Decompression of the zlib streams inside PNG files, through zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace simhost {

// Decompresses one zlib stream (a deflate stream with its 2-byte header and
// Adler-32 trailer); bytes after its end are ignored. Null with *error set on
// damaged or cut data, on a checksum mismatch or when the output would exceed
// `maxOutput` bytes.
std::optional<std::vector<uint8_t>> ZlibDecompress(std::span<const uint8_t> stream, size_t maxOutput,
                                                   std::string* error);

}  // namespace simhost
