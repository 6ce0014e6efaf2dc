#include "simhost/formats/Inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace simhost {

std::optional<std::vector<uint8_t>> ZlibDecompress(std::span<const uint8_t> stream, size_t maxOutput,
                                                   std::string* error) {
    // The header claims a size the data may not have: the output grows as it
    // comes, one step at a time, up to one byte over the limit (to tell "too
    // large" from "exactly full").
    constexpr size_t kStep = size_t{1} << 16;
    if (stream.size() > std::numeric_limits<uInt>::max()) {
        *error = "zlib stream too large";
        return std::nullopt;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        *error = "cannot start zlib";
        return std::nullopt;
    }
    z.next_in = const_cast<Bytef*>(stream.data());  // zlib does not write through it
    z.avail_in = static_cast<uInt>(stream.size());
    std::vector<uint8_t> out;
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t room = std::min(kStep, maxOutput + 1 - out.size());
        if (room == 0) break;
        const size_t used = out.size();
        out.resize(used + room);
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(room);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
        // Progress stopped with input left: only more output room could help.
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    const char* message = z.msg;
    inflateEnd(&z);
    if (status == Z_STREAM_END && out.size() <= maxOutput) return out;
    if (out.size() > maxOutput) *error = "decompressed data larger than expected";
    else if (status == Z_NEED_DICT) *error = "zlib stream needs a preset dictionary";
    else if (status == Z_DATA_ERROR && message != nullptr) *error = std::string("damaged zlib stream: ") + message;
    else if (status == Z_MEM_ERROR) *error = "out of memory in zlib";
    else *error = "zlib stream cut short";
    return std::nullopt;
}

}  // namespace simhost
