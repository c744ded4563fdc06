// Pictures as the reference host keeps them, and the test interface to them.
//
// A picture is a host object (ObjectKind::Picture) in one of three kinds:
//  - a packed DIB in a movable global memory block (description type 5): a 40-byte
//    BITMAPINFOHEADER (biCompression 0, positive height), a colour table of 2^depth
//    entries for depths up to 8, then the rows bottom-up, each rounded up to 4 bytes.
//    Depths 32, 24, 8, 4, 2 and 1; newPicture(w, h, 32) gives this kind at 32 bits.
//  - a plain picture that is not a DIB at all (description type kPlainPictureType): the
//    host keeps its pixels in its own memory. Plug-ins can only reach it by drawing it.
//  - a packed DIB kept as it was given (makeDibPicture), also of description type 5: any
//    header, compression, masks and colour table, byte for byte. The host reads it only
//    as GDI draws it (StretchDIBits into a 32-bit section), so what it shows is what
//    Windows shows of that DIB; one GDI does not draw, or whose block does not hold the
//    rows its header describes, is drawn as nothing. It has no Graphics object.
//
// Every new picture is filled with kPictureFill, so pixels an operation never writes are
// known. Indexed pictures made by newPicture carry a fixed palette (see below) whose
// entry 0 is kPictureFill. New pictures are made as fast as the system allows: a 32-bit
// picture takes the block of a released one of the same size when the host kept one, and
// is filled in bands on several threads (see fillPixels).
//
// A picture owns at most one Graphics object (pluginPictureGraphicsGetter hands out a
// borrowed reference). Its device context (REALGraphicsDC) has a 32-bit DIB section
// selected, which mirrors the picture: the host copies the picture into the section when
// the DC is made and whenever the picture's last description lock goes, and copies the
// section back into the picture when the first description lock is taken, before the
// host reads the picture, and before the Graphics goes. So what a plug-in draws into the
// DC is in the picture the next time anyone looks, and what it writes into the locked
// pixels is in the DC once it unlocks.
#pragma once

#include "host/host.h"

#include <cstdint>
#include <vector>

namespace qrv {

// The colour word every new picture holds in every pixel (red C0, green 80, blue 40,
// fourth byte 0): every channel different, so swapped channels show.
inline constexpr uint32_t kPictureFill = 0x00C08040;

// Description type of the kind that is not a DIB; its "depth" in this interface is 0.
inline constexpr int32_t kPlainPictureType = 1;
inline constexpr int32_t kPlainPicture = 0;

// The "depth" of a packed DIB kept as given, in this interface.
inline constexpr int32_t kDibAsGiven = -1;

// The depths the host makes, the plain kind last.
inline constexpr int32_t kPictureDepths[] = {32, 24, 8, 4, 2, 1, kPlainPicture};

struct PictureState {
    int32_t width = 0, height = 0;
    int32_t depth = 0;            // bits per pixel; kPlainPicture, kDibAsGiven for those kinds
    int32_t descriptionLocks = 0;
    void *block = nullptr;        // the global block of a DIB picture
    bool hasGraphics = false;
};

// A new picture as the newPicture entry makes it, filled with kPictureFill; nil when the
// size or depth is refused (depth kPlainPicture makes the plain kind).
Ref newPicture(Host &host, int32_t width, int32_t height, int32_t depth);

// A picture of the given depth from top-down pixel words 0x00RRGGBB (width × height of
// them). At 32 bits the words are stored as they are, fourth byte included; at 24 bits
// and in the plain kind the fourth byte is dropped. At 8, 4, 2 and 1 bits, when the
// distinct colours fit the colour table they are stored exactly (table in order of first
// appearance); otherwise each pixel takes the nearest entry of the fixed palette: 8 bits
// a 6 × 6 × 6 cube (index r·36 + g·6 + b, levels 0, 51, … 255) then 40 greys; 4 bits the
// 16 classic VGA colours; 2 bits black, 808080, C0C0C0, white; 1 bit black and white.
Ref makePicture(Host &host, int32_t width, int32_t height, const std::vector<uint32_t> &pixels, int32_t depth = 32);

// A picture that keeps the packed DIB `dib` as it is (see above), of the width and height
// its header gives; HostError when the bytes are too few for a header's size fields or
// the host does not keep a picture of that size.
Ref makeDibPicture(Host &host, const std::vector<uint8_t> &dib);

// The picture's pixels as top-down words: 32-bit pictures give their raw words, fourth
// byte included; every other kind gives 0x00RRGGBB. HostError for a DIB kept as given
// that GDI does not draw.
std::vector<uint32_t> pictureWords(Host &host, const void *picture);

bool isPicture(const Host &host, const void *picture);
PictureState pictureState(Host &host, const void *picture);

// How the host fills a new 32-bit picture's rows (`width` x `height` words from the bottom
// row's address on, with no padding): in bands of rows on the parallel runner's threads,
// and, for a picture larger than the caches, with stores past them. The bench times it.
void fillPixels(uint32_t *bottomRow, int32_t width, int32_t height, uint32_t colour);

// The blocks of released 32-bit pictures of 1 MiB or more that the host keeps for new
// pictures of the same size (at most 512 MiB of them, the oldest given up first): how
// many it keeps now, and giving them all back (the host does as it ends). Each is a live
// global block while kept.
size_t keptPictureBlocks();
void releaseKeptPictureBlocks();

// Adds the picture checks to the host's audit: description locks, and global blocks
// still locked after a call. Every host installs them when it is made.
void installPictureAudit(Host &host);

}
