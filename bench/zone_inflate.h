// The peer of the zone benchmarks: a plain zlib inflate of a fast file's compressed bytes (those after its
// 12-byte header) into one buffer, in one call.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace bench
{
inline bool BareInflate(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    z_stream s = {};
    inflateInit(&s);
    s.next_in = (Bytef*)file.data() + 12;
    s.avail_in = (uInt)(file.size() - 12);
    s.next_out = out.data();
    s.avail_out = (uInt)out.size();
    int err = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    return err == Z_STREAM_END;
}
} // namespace bench
