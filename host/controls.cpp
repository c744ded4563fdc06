// Controls and their events, and windows. Until controls and windows exist in this host,
// each entry answers by its contract with "none".
#include "host/entries.h"

namespace qrv {

namespace {

void *entry_GetEventInstance(HostObject, uint32_t)
{
    QRV_COUNT_ENTRY(GetEventInstance);
    return nullptr;
}

void entry_GetControlBounds(HostObject, HostRect *) { QRV_COUNT_ENTRY(GetControlBounds); }

void *entry_REALGetWindowHandle(HostObject)
{
    QRV_COUNT_ENTRY(REALGetWindowHandle);
    return nullptr;
}

}

void addControlEntries(Host::EntryTable &t)
{
    QRV_ENTRY(t, GetEventInstance);
    QRV_ENTRY(t, GetControlBounds);
}

void addWindowEntries(Host::EntryTable &t)
{
    QRV_ENTRY(t, REALGetWindowHandle);
}

}
