// Pictures, Graphics and DIBs as the host keeps them. Until pictures exist in this host,
// each entry answers by its contract with "none": no picture, no description.
#include "host/entries.h"

namespace qrv {

namespace {

HostObject entry_newPicture(int32_t, int32_t, int32_t)
{
    QRV_COUNT_ENTRY(newPicture);
    return nullptr;
}

void entry_lockPictureDescription(HostObject, PictureDescription *)
{
    QRV_COUNT_ENTRY(lockPictureDescription);
}

void entry_unlockPictureDescription(HostObject) { QRV_COUNT_ENTRY(unlockPictureDescription); }

HostObject entry_pluginPictureGraphicsGetter(HostObject)
{
    QRV_COUNT_ENTRY(pluginPictureGraphicsGetter);
    return nullptr;
}

void *entry_REALGraphicsDC(HostObject)
{
    QRV_COUNT_ENTRY(REALGraphicsDC);
    return nullptr;
}

void entry_drawPicturePrimitive(void *, HostObject, const HostRect *, int32_t)
{
    QRV_COUNT_ENTRY(drawPicturePrimitive);
}

HostObject entry_REALBuildPictureFromDIB(void *, HostBool)
{
    QRV_COUNT_ENTRY(REALBuildPictureFromDIB);
    return nullptr;
}

HostObject entry_REALBuildPictureFromGWorld(void *, HostBool)
{
    QRV_COUNT_ENTRY(REALBuildPictureFromGWorld);
    return nullptr;
}

void entry_REALenterMovies() { QRV_COUNT_ENTRY(REALenterMovies); }

}

void addPictureEntries(Host::EntryTable &t)
{
    QRV_ENTRY(t, newPicture);
    QRV_ENTRY(t, lockPictureDescription);
    QRV_ENTRY(t, unlockPictureDescription);
    QRV_ENTRY(t, pluginPictureGraphicsGetter);
    QRV_ENTRY(t, REALGraphicsDC);
    QRV_ENTRY(t, drawPicturePrimitive);
    QRV_ENTRY(t, REALBuildPictureFromDIB);
    QRV_ENTRY(t, REALBuildPictureFromGWorld);
    QRV_ENTRY(t, REALenterMovies);
}

}
