// The group file reader (its checks follow in the next steps).
#include "render/r_geomstream_file.h"

const char* R_GeomStreamFileErrorText(GeomStreamFileError)
{
    return "";
}

GeomStreamFileError R_GeomStreamParseFile(const uint8_t*, uint32_t, const GeomStreamSurfLimits&, uint8_t*,
                                          uint32_t, GeomStreamParsedGroup* out)
{
    *out = {};
    return GEOMSTREAM_FILE_HEADER;
}
