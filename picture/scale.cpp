// Clone, bitmap conversion and scaling.
//
//   CloneQRV   a new 32-bit copy of the picture, drawn by the host; nil for nil or when
//              the host cannot make or draw the copy
//   BitmapQRV  the picture itself (one reference added) when it is a 32-bit DIB that
//              operations read in place, else what CloneQRV gives; nil for nil
#include "picture/picture.h"
#include "picture/pixels.h"
#include "picture/numeric.h"

HostObject pictureClone(HostObject p) { return copyPicture32(p); }

HostObject pictureBitmap(HostObject p)
{
    if (!p)
        return 0;
    if (isDirectlyAddressable(p)) {
        host::REALLockObject(p);
        return p;
    }
    return copyPicture32(p);
}
