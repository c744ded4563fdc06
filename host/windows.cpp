// Windows. Until windows exist in this host, the entry answers by its contract with "none".
#include "host/entries.h"

namespace qrv {

namespace {

void *entry_REALGetWindowHandle(HostObject)
{
    QRV_COUNT_ENTRY(REALGetWindowHandle);
    return nullptr;
}

}

void addWindowEntries(Host::EntryTable &t)
{
    QRV_ENTRY(t, REALGetWindowHandle);
}

}
