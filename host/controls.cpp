// Controls and their events. Until controls exist in this host, each entry answers by its
// contract with "none".
#include "host/entries.h"

namespace qrv {

namespace {

void *entry_GetEventInstance(HostObject, uint32_t)
{
    QRV_COUNT_ENTRY(GetEventInstance);
    return nullptr;
}

void entry_GetControlBounds(HostObject, HostRect *) { QRV_COUNT_ENTRY(GetControlBounds); }

}

void addControlEntries(Host::EntryTable &t)
{
    QRV_ENTRY(t, GetEventInstance);
    QRV_ENTRY(t, GetControlBounds);
}

}
