// The picture host record.
#include "picture.h"

#include "console.h"
#include "raster.h"

// A new host service: filled in here too (README, The machine).
const BasicHostRecord BasicPictureHost = {
    RasterReset,
    BasicConsoleDrawLf,
    BasicConsoleDrawStr,
    BasicConsoleDrawNum,
    BasicConsoleDrawErrStr,
    RasterCls,
    RasterPset,
    RasterLine,
    RasterCircle,
};
