// Fuzz targets: each takes arbitrary bytes, drives a part of the host or the plug-ins with
// them and answers what went wrong ("" when nothing did). Built into coverage-guided fuzz
// programs (scripts/fuzz) and replayed over the committed inputs by the test suite.
#pragma once

#include "host/host.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qrv::fuzz {

struct Target {
    const char *name;
    const char *plugins;   // loaded into the host before the first input, space-separated
    std::string (*run)(Host &host, const uint8_t *data, size_t size);
};

// binary-string  BinaryStringtoPictureQRV over the bytes, then the round trip back
// declaration    the declaration parser of the host
// script         the script interpreter over the bytes as a script
// picture        a picture of fuzzed size, depth and pixels, and one picture member or
//                filter class of QRVPicture called on it with fuzzed arguments
// dib            a packed DIB of fuzzed header, masks, table and rows, kept by the host as
//                given, and one QRVPicture member that reads it or writes its mask
// png            the host's PNG reader over the bytes, and what it read written and read back
extern const Target TARGETS[];
extern const size_t TARGET_COUNT;

const Target *findTarget(const std::string &name);

// A host with the target's plug-ins loaded (by name, from the build's plug-in folder),
// whose new pictures hold at most 2^20 pixels.
void loadPlugins(Host &host, const Target &target);

}
