// The picture host record.
#include "picture.h"

#include "console.h"
#include "raster.h"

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
