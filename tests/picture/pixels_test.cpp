// QRVPicture's registration and pixel access, seen through the host: pictures of every
// kind the host makes reach the operations as 32-bit pixels, in place or through a copy
// the host draws, and nothing stays locked or referenced afterwards.
#include "tests/support.h"

#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <algorithm>

using namespace qrv;

namespace {

Plugin &loadPicture(Host &host) { return host.load(test::plugin("QRVPicture")); }

Result callOn(Host &host, const Ref &picture, const char *declaration, const std::vector<Value> &args = {})
{
    return host.callMethod(picture.get(), declaration, args);
}

}

// Registration enters QuickTime's movie support once; the rows are the golden
// vocabulary's (tests/vocabulary_test.cpp).
TEST(PictureRegistration, EntersMoviesOnce)
{
    Host host;
    loadPicture(host);
    EXPECT_EQ(host.entryCalls("REALenterMovies"), 1u);
    EXPECT_CLEAN_AUDIT(host);
}

// The host's own pictures: every depth stores the fixture's colours exactly, and new
// pictures carry the documented fill.
TEST(HostPictures, EveryKindKeepsItsPixels)
{
    Host host;
    for (int32_t depth : kPictureDepths) {
        SCOPED_TRACE(depth);
        const char *text = depth == 1 ? "kw wk kk" : depth == 2 ? "kws wsk" : "rgbw kcmy";
        Ref p = test::pictureFromText(host, text, depth);
        EXPECT_EQ(test::pictureText(host, p.get()), text);
        EXPECT_EQ(pictureState(host, p.get()).depth, depth);
        Ref fresh = newPicture(host, 3, 2, depth);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(test::pictureText(host, fresh.get()), "... ...");
    }
    // At 32 bits the fourth byte is part of the picture.
    Ref raw = makePicture(host, 2, 1, {0xAB123456, 0x01FFFFFF});
    EXPECT_EQ(pictureWords(host, raw.get()), (std::vector<uint32_t>{0xAB123456, 0x01FFFFFF}));
    // Too many colours for the table: the nearest entry of the fixed palette.
    Ref grey = makePicture(host, 3, 1, {0x101010, 0xF0F0F0, 0x7F0000}, 1);
    EXPECT_EQ(pictureWords(host, grey.get()), (std::vector<uint32_t>{0x000000, 0xFFFFFF, 0x000000}));
    EXPECT_FALSE(newPicture(host, 0, 5, 32));
    EXPECT_FALSE(newPicture(host, 5, -1, 32));
    EXPECT_FALSE(newPicture(host, 5, 5, 16));
    // Rows too wide for a 32-bit stride are refused, not wrapped round to a small size.
    EXPECT_FALSE(newPicture(host, INT32_MAX, 1, 32));
    EXPECT_FALSE(newPicture(host, 0x40000001, 2, 8));
    raw.reset();
    grey.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// New 32-bit pictures are all fill whatever block they get: a fresh one, or the block of a
// released picture of the same size that the host kept, filled on several threads and,
// past the caches' size, with stores past them (odd widths leave words before and after
// the aligned run).
TEST(HostPictures, NewPicturesAreAllFillInAKeptBlockToo)
{
#if !defined(_WIN32)
    size_t blocksBefore = qrvwinLiveGlobalBlocks();
#endif
    {
        Host host;
        struct Size {
            int32_t width, height;
            bool kept;  // 1 MiB or more: its block is kept for the next of its size
        };
        for (Size size : {Size{37, 23, false}, Size{700, 601, true}, Size{1601, 1399, true}}) {
            SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
            std::vector<uint32_t> noise(size_t(size.width) * size_t(size.height));
            for (size_t i = 0; i < noise.size(); ++i)
                noise[i] = uint32_t(i * 2654435761u);
            Ref old = makePicture(host, size.width, size.height, noise);
            void *oldBlock = pictureState(host, old.get()).block;
            size_t kept = keptPictureBlocks();  // the last size's pictures among them
            old.reset();
            EXPECT_EQ(keptPictureBlocks(), kept + size.kept);
            Ref fresh = newPicture(host, size.width, size.height, 32);
            ASSERT_TRUE(fresh);
            PictureState state = pictureState(host, fresh.get());
            if (size.kept) {
                EXPECT_EQ(state.block, oldBlock) << "the kept block was not taken";
            }
            EXPECT_EQ(keptPictureBlocks(), kept);
            EXPECT_EQ(state.width, size.width);
            EXPECT_EQ(state.height, size.height);
            std::vector<uint32_t> words = pictureWords(host, fresh.get());
            EXPECT_EQ(size_t(std::count(words.begin(), words.end(), kPictureFill)), words.size());
            Ref other = newPicture(host, size.width + 1, size.height, 32);  // another size: a block of its own
            EXPECT_NE(pictureState(host, other.get()).block, state.block);
        }
        EXPECT_NE(keptPictureBlocks(), 0u);
        EXPECT_CLEAN_AUDIT(host);
    }
    EXPECT_EQ(keptPictureBlocks(), 0u) << "the host ended without giving its kept blocks back";
#if !defined(_WIN32)
    EXPECT_EQ(qrvwinLiveGlobalBlocks(), blocksBefore);
#endif
}

// CloneQRV goes through the 32-bit copy: the host draws the picture, whatever its kind,
// into a new 32-bit picture; the fourth byte of the copy is 0.
TEST(PixelAccess, EveryKindIsCopiedTo32Bits)
{
    Host host;
    loadPicture(host);
    for (int32_t depth : kPictureDepths) {
        SCOPED_TRACE(depth);
        const char *text = depth == 1 ? "kww wkk" : depth == 2 ? "kws swk" : "rgb ycm";
        Ref p = test::pictureFromText(host, text, depth);
        Result clone = callOn(host, p, "CloneQRV as picture");
        ASSERT_TRUE(clone.object);
        EXPECT_NE(clone.get(), p.get());
        EXPECT_EQ(pictureState(host, clone.get()).depth, 32);
        EXPECT_EQ(test::pictureText(host, clone.get()), text);
        for (uint32_t w : pictureWords(host, clone.get()))
            EXPECT_EQ(w >> 24, 0u);
        // The copy the host drew for an operation is gone with it.
        Result turned = callOn(host, p, "Rotate180QRV as picture");
        ASSERT_TRUE(turned.object);
        EXPECT_EQ(host.liveObjects(ObjectKind::Picture), 3u);
    }
    EXPECT_CLEAN_AUDIT(host);
}

TEST(PixelAccess, A32BitPictureIsReadInPlaceWithOneReference)
{
    Host host;
    loadPicture(host);
    Ref p = makePicture(host, 2, 2, {0x11000001, 0x22000002, 0x33000003, 0x44000004});
    host.resetCounters();
    Result turned = callOn(host, p, "HMirrorQRV as picture");
    EXPECT_EQ(host.info(p.get())->locks, 1u);
    EXPECT_EQ(host.info(p.get())->unlocks, 1u);
    EXPECT_EQ(host.entryCalls("drawPicturePrimitive"), 0u);
    EXPECT_EQ(pictureWords(host, turned.get()), (std::vector<uint32_t>{0x22000002, 0x11000001, 0x44000004, 0x33000003}));

    // BitmapQRV gives the very picture when it is read in place, a copy otherwise.
    Result same = callOn(host, p, "BitmapQRV as picture");
    EXPECT_EQ(same.get(), p.get());
    Ref deep = test::pictureFromText(host, "rg", 24);
    Result converted = callOn(host, deep, "BitmapQRV as picture");
    ASSERT_TRUE(converted.object);
    EXPECT_NE(converted.get(), deep.get());
    EXPECT_EQ(test::pictureText(host, converted.get()), "rg");
    turned.object.reset();
    same.object.reset();
    converted.object.reset();
    p.reset();
    deep.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Without a Graphics object, a device context or the draw entry, the host cannot draw a
// copy: the copy is dropped and the operation gives nil, never an undrawn picture.
TEST(PixelAccess, ACopyTheHostCannotDrawIsAFailure)
{
    for (const char *missing : {"pluginPictureGraphicsGetter", "REALGraphicsDC", "drawPicturePrimitive"}) {
        SCOPED_TRACE(missing);
        HostSettings settings;
        settings.missing = {missing};
        Host host(settings);
        loadPicture(host);
        Ref deep = test::pictureFromText(host, "rg", 24);
        EXPECT_FALSE(callOn(host, deep, "CloneQRV as picture").object);
        EXPECT_FALSE(callOn(host, deep, "Rotate90QRV as picture").object);
        EXPECT_FALSE(callOn(host, deep, "BitmapQRV as picture").object);
        // A picture read in place needs no copy.
        Ref direct = test::pictureFromText(host, "rg", 32);
        EXPECT_EQ(test::pictureText(host, callOn(host, direct, "Rotate90QRV as picture").get()), "g r");
        EXPECT_EQ(host.liveObjects(ObjectKind::Picture), 2u);
        deep.reset();
        direct.reset();
        EXPECT_CLEAN_AUDIT(host);
    }
}

TEST(PixelAccess, WithoutDescriptionsNothingCanBeLocked)
{
    HostSettings settings;
    settings.missing = {"lockPictureDescription"};
    Host host(settings);
    loadPicture(host);
    Ref p = test::pictureFromText(host, "rg", 32);
    EXPECT_FALSE(callOn(host, p, "Rotate90QRV as picture").object);
    EXPECT_FALSE(callOn(host, p, "CloneQRV as picture").object);
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// A picture wider than the host's 16-bit drawing rectangle cannot be copied; one exactly
// as wide as it allows can.
TEST(PixelAccess, PicturesBeyondTheDrawingRectangleAreNotCopied)
{
    Host host;
    loadPicture(host);
    Ref wide = newPicture(host, 32768, 1, 24);
    EXPECT_FALSE(callOn(host, wide, "CloneQRV as picture").object);
    Ref widest = newPicture(host, 32767, 1, 8);
    Result copy = callOn(host, widest, "CloneQRV as picture");
    ASSERT_TRUE(copy.object);
    EXPECT_EQ(pictureWords(host, copy.get()).back(), kPictureFill);
    copy.object.reset();
    wide.reset();
    widest.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Exact operations copy every word, fourth byte included, on a picture that is not square.
TEST(ExactOperations, MapEveryPixelOfANonSquarePicture)
{
    struct Case {
        const char *declaration;
        const char *result;
    };
    const Case cases[] = {
        {"Rotate90QRV as picture", "bk gw rw"},  // the right column comes on top
        {"Rotate180QRV as picture", "kww bgr"},
        {"Rotate270QRV as picture", "wr wg kb"},
        {"HMirrorQRV as picture", "bgr kww"},
        {"VMirrorQRV as picture", "wwk rgb"},
    };
    Host host;
    loadPicture(host);
    Ref p = test::pictureFromText(host, "rgb wwk");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.declaration);
        EXPECT_EQ(test::pictureText(host, callOn(host, p, c.declaration).get()), c.result);
    }
    // The fourth byte travels with its pixel.
    Ref marked = makePicture(host, 3, 1, {0x01FF0000, 0x0200FF00, 0x030000FF});
    EXPECT_EQ(pictureWords(host, callOn(host, marked, "Rotate90QRV as picture").get()),
              (std::vector<uint32_t>{0x030000FF, 0x0200FF00, 0x01FF0000}));
    EXPECT_EQ(pictureWords(host, callOn(host, marked, "Rotate270QRV as picture").get()),
              (std::vector<uint32_t>{0x01FF0000, 0x0200FF00, 0x030000FF}));
    // Nil gives nil.
    EXPECT_FALSE(host.call(*host.findMember("Picture", "Rotate90QRV as picture"), nullptr, {}).object);
    p.reset();
    marked.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Larger than one tile of the quarter-turn loop, with odd sides: four turns and two
// mirrors are identities.
TEST(ExactOperations, IdentitiesOnAPictureLargerThanATile)
{
    Host host;
    loadPicture(host);
    const int32_t w = 71, h = 37;
    std::vector<uint32_t> words(size_t(w) * h);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i * 2654435761u);
    Ref p = makePicture(host, w, h, words);
    Ref turned = callOn(host, p, "Rotate90QRV as picture").object;
    EXPECT_EQ(test::pictureSize(host, turned.get()), "37x71");
    for (int i = 0; i < 3; ++i)
        turned = callOn(host, turned, "Rotate90QRV as picture").object;
    EXPECT_EQ(pictureWords(host, turned.get()), words);
    Ref back = callOn(host, callOn(host, p, "Rotate270QRV as picture").object, "Rotate90QRV as picture").object;
    EXPECT_EQ(pictureWords(host, back.get()), words);
    Ref mirrored = callOn(host, callOn(host, p, "HMirrorQRV as picture").object, "VMirrorQRV as picture").object;
    Ref half = callOn(host, p, "Rotate180QRV as picture").object;
    EXPECT_EQ(pictureWords(host, mirrored.get()), pictureWords(host, half.get()));
    p.reset();
    turned.reset();
    back.reset();
    mirrored.reset();
    half.reset();
    EXPECT_CLEAN_AUDIT(host);
}
