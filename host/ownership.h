// What a member hands its caller beyond the host's own objects: a GDI object behind an
// integer result, which the caller must delete once it is done with it (the host's own
// objects come back with a reference, which a Result holds).
#pragma once

#include "host/host.h"

#include <cstdint>

namespace qrv {

// True when the member's integer result is a GDI object that the caller owns.
bool handsOverGdiObject(const Member &member);

// Deletes such an object; 0 is no object. True when the system deleted it.
bool deleteHandedOver(uint32_t handle);

}
