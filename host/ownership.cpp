#include "host/ownership.h"

#include "platform/win32.h"

#include <string_view>

namespace qrv {

namespace {

struct HandedOver {
    std::string_view owner;        // the record the member belongs to
    std::string_view declaration;  // as registered
};

const HandedOver GDI_RESULTS[] = {
    {"Picture", "MakeHBITMAPQRV as integer"},  // a device bitmap of the picture
};

}

bool handsOverGdiObject(const Member &member)
{
    if (!member.owner || member.signature.result.passing != Passing::Integer)
        return false;
    for (const HandedOver &h : GDI_RESULTS)
        if (equalsIgnoringCase(member.owner->name, h.owner) && member.declaration == h.declaration)
            return true;
    return false;
}

bool deleteHandedOver(uint32_t handle)
{
    return handle && DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(handle)));
}

}
