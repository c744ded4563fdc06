// The switches of a host: the version it reports, the entry points it leaves out, and
// whether its controls live in a running program or in the design editor.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace qrv {

struct HostSettings {
    std::optional<double> version = 2012.0;  // nothing: the host has no REALGetRBVersion
    std::set<std::string> missing;           // entry points the resolver answers null for
    bool runtime = true;                     // REALinRuntime: running program or design editor
    // false: new pictures of 16 bits and more keep whatever the allocator gives them in
    // place of kPictureFill, so that benchmarks time the plug-in's work, not the host's fill
    bool fillNewPictures = true;
    // Above 0, newPicture answers nil for a picture of more pixels, as a host whose memory
    // runs out would: what a fuzzer sets, so that its time goes to variety, not to
    // enlargements of hundreds of megabytes that are legal but slow.
    uint64_t maxNewPicturePixels = 0;
};

}
