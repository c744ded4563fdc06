// Platform picture handles: pictures from QuickDraw picture data through QuickTime (our
// own QuickTime stand-in, "QuickTime.qts"), and where QuickTime is looked for; pictures from
// graphics worlds, the picture description's words, device bitmaps made from pictures,
// and the embedded mask in the fourth byte of every pixel.
#include "tests/support.h"

#include "host/loader.h"
#include "host/picture_handles.h"
#include "platform/dibutil.h"
#include "platform/quicktime.h"
#include "platform/win32.h"
#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace qrv;

namespace {

Plugin &loadPicture(Host &host) { return host.load(test::plugin("QRVPicture")); }

const char *const FROM_PICT = "BuildPictureWithPicHandleDataQRV(data as string) as picture";
const char *const FROM_GWORLD =
    "BuildPictureWithGWorldHandleQRV(handle as integer, ByPassOwernerShip as boolean) as picture";
const char *const MASK = "EmbededMaskQRV(swap as boolean) as picture";

// A picture member called on nil, as the host calls it for a nil picture variable.
Result callOnNil(Host &host, const char *declaration, const std::vector<Value> &args = {})
{
    const Member *m = host.findMember("Picture", declaration);
    if (!m)
        throw HostError(std::string("no picture member ") + declaration);
    return host.call(*m, nullptr, args);
}

// ---- Where QuickTime is found ---------------------------------------------------------------
//
// The QuickTime double is built into a folder of its own (build/PRESET/quicktime), where
// the glue finds it only once that folder is on PATH. Paths the plug-in sees are Windows
// paths; on Linux the stand-in shows the Linux root as drive Z:.

#if defined(_WIN32)
const char SEPARATOR = '\\';
#else
const char SEPARATOR = '/';
#endif

std::string parentOf(const std::string &path) { return path.substr(0, path.find_last_of("/\\")); }

std::string inFolder(const std::string &folder, const std::string &name) { return folder + SEPARATOR + name; }

// PATH with `folder` (a Windows path, or any entry) in front, for the length of a scope.
class FolderOnPath : public test::ScopedEnvironment {
  public:
    explicit FolderOnPath(const std::string &folder)
        : test::ScopedEnvironment("PATH", folder + ";" + test::environmentValue("PATH"))
    {
    }
};

// The double's own folder on PATH, where the glue finds QuickTime.
class QuickTimeOnPath : public FolderOnPath {
  public:
    QuickTimeOnPath() : FolderOnPath(test::windowsPathOf(parentOf(test::quickTimeDouble()))) {}
};

// The QuickTime stand-in's own record of what it was asked, read from the file the glue
// loaded (the same module).
struct QuickTimeLog {
    HMODULE module = LoadLibraryA(test::windowsPathOf(test::quickTimeDouble()).c_str());
    template <typename F>
    F entry(const char *name)
    {
        return reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    }
    void reset() { entry<void (*)()>("qtDoubleReset")(); }
    std::vector<uint32_t> calls()
    {
        std::vector<uint32_t> out;
        uint32_t n = entry<uint32_t (*)()>("qtDoubleCallCount")();
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(entry<uint32_t (*)(uint32_t)>("qtDoubleCall")(i));
        return out;
    }
    uint32_t liveHandles() { return entry<uint32_t (*)()>("qtDoubleLiveHandles")(); }
    std::pair<uintptr_t, uintptr_t> world()
    {
        uintptr_t port = 0, device = 0;
        entry<void (*)(uintptr_t *, uintptr_t *)>("qtDoubleWorld")(&port, &device);
        return {port, device};
    }
    void failNext(uint32_t selector, int32_t answer)
    {
        entry<void (*)(uint32_t, int32_t)>("qtDoubleFailNext")(selector, answer);
    }
    ~QuickTimeLog()
    {
        if (module)
            FreeLibrary(module);
    }
};

bool isOurDouble(const std::string &file)
{
    std::string bytes = test::fileBytes(file);
    return !bytes.empty() && bytes == test::fileBytes(test::quickTimeDouble());
}

// Lets go of every reference the process holds on the library at `file`, so that the file
// can be removed (Windows keeps a loaded library's file).
void unloadLibraryFile(const std::string &file)
{
#if defined(_WIN32)
    for (int i = 0; i < 100; ++i) {
        HMODULE loaded = GetModuleHandleA(file.c_str());
        if (!loaded)
            break;
        FreeLibrary(loaded);
    }
#else
    (void)file;
#endif
}

// The system folder for the length of a scope: on Windows the real one (under Wine, the
// prefix's system32), on Linux the new folder `staged`, which the stand-in takes as its
// system folder (a new one each time: a library already loaded from a path would not run
// its start-up code again).
class SystemFolder {
  public:
    explicit SystemFolder(const std::string &staged)
    {
#if defined(_WIN32)
        (void)staged;
        char folder[MAX_PATH];
        UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        path = std::string(folder, length < MAX_PATH ? length : 0);
#else
        path = staged;
        std::filesystem::create_directories(path);
        qrvwinSetSystemFolder(path.c_str());
#endif
    }
    ~SystemFolder()
    {
#if !defined(_WIN32)
        qrvwinSetSystemFolder(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
#endif
    }
    SystemFolder(const SystemFolder &) = delete;
    SystemFolder &operator=(const SystemFolder &) = delete;
    std::string path;
};

// Removes copies of the double that an interrupted run left in the system folder, and no
// other file (on Linux each test has a system folder of its own).
void removeLeftoverDoubles()
{
#if defined(_WIN32)
    SystemFolder system("");
    const std::string quickTimeFolder = inFolder(system.path, "QuickTime");
    const std::string leftovers[] = {inFolder(system.path, QT_LIBRARY_NAME), inFolder(quickTimeFolder, QT_LIBRARY_NAME)};
    for (const std::string &file : leftovers) {
        if (isOurDouble(file)) {
            unloadLibraryFile(file);
            std::filesystem::remove(file);
        }
    }
    std::error_code ignored;
    if (std::filesystem::is_empty(quickTimeFolder, ignored))
        std::filesystem::remove(quickTimeFolder, ignored);
#endif
}

// Copies of the double placed where a test wants them, each a new file (a library already
// loaded from a file would not run its start-up code again), and removed at the end of the
// scope with the folders made for them. A file of the same name that is not ours is never
// replaced.
class PlacedDoubles {
  public:
    PlacedDoubles() = default;
    PlacedDoubles(const PlacedDoubles &) = delete;
    PlacedDoubles &operator=(const PlacedDoubles &) = delete;
    ~PlacedDoubles()
    {
        std::error_code ignored;
        for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
            unloadLibraryFile(*file);
            std::filesystem::remove(*file, ignored);
        }
        for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder)
            std::filesystem::remove(*folder, ignored);
    }
    // The copy's path in `folder`.
    std::string place(const std::string &folder)
    {
        if (!std::filesystem::exists(folder)) {
            std::filesystem::create_directories(folder);
            folders_.push_back(folder);
        }
        std::string file = inFolder(folder, QT_LIBRARY_NAME);
        if (std::filesystem::exists(file) && !isOurDouble(file)) {
            ADD_FAILURE() << file << " is not the test's QuickTime double; it is left as it is";
            return file;
        }
        std::filesystem::copy_file(test::quickTimeDouble(), file, std::filesystem::copy_options::overwrite_existing);
        files_.push_back(file);
        return file;
    }

  private:
    std::vector<std::string> files_, folders_;
};

// Picture data of the stand-in's format: "QDPX", width and height, red-green-blue rows.
std::string pictData(int width, int height, const std::vector<uint32_t> &pixels)
{
    std::string s = "QDPX";
    s += char(width & 0xFF);
    s += char(width >> 8);
    s += char(height & 0xFF);
    s += char(height >> 8);
    for (uint32_t p : pixels) {
        s += char(p >> 16);
        s += char(p >> 8);
        s += char(p);
    }
    return s;
}

const std::pair<uintptr_t, uintptr_t> START_WORLD{0x5100, 0x5200};

size_t liveGlobalBlocks()
{
#if defined(_WIN32)
    return 0;
#else
    return qrvwinLiveGlobalBlocks();
#endif
}

// A device bitmap's pixels as top-down 0x00RRGGBB words, read back through GetDIBits.
std::vector<uint32_t> bitmapWords(HBITMAP bitmap, int32_t width, int32_t height)
{
    std::vector<uint32_t> words(size_t(width) * size_t(height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    int lines = GetDIBits(screen, bitmap, 0, UINT(height), words.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (lines != height)
        return {};
    for (uint32_t &w : words)
        w &= 0xFFFFFF;
    return words;
}

}

TEST(PictHandles, QuickTimeConvertsPictureDataWithTheWorldRestored)
{
    QuickTimeOnPath onPath;
    Host host;
    loadPicture(host);
    QuickTimeLog qt;
    ASSERT_NE(qt.module, nullptr);
    qt.reset();
    size_t blocks = liveGlobalBlocks();
    Ref data = host.newString(pictData(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x00FFFF}));
    Result p = host.callGlobal(FROM_PICT, {Value::object(data)});
    ASSERT_TRUE(p.object);
    EXPECT_EQ(test::pictureText(host, p.get()), "rgb wkc");
    EXPECT_TRUE(lastDibReceived().ownershipPassed);
    EXPECT_EQ(qt.calls(), (std::vector<uint32_t>{QT_PTR_TO_HAND, QT_GET_GWORLD, QT_PICTURE_TO_DIB, QT_KILL_PICTURE,
                                                 QT_SET_GWORLD}));
    EXPECT_EQ(qt.liveHandles(), 0u);  // the handle made from the bytes is disposed of
    EXPECT_EQ(qt.world(), START_WORLD);  // the conversion left its own world current
    p.object.reset();
    data.reset();
    EXPECT_EQ(liveGlobalBlocks(), blocks);  // the host freed the DIB it took over
    EXPECT_CLEAN_AUDIT(host);
}

// Data QuickTime cannot read gives nil, the handle is still disposed of and the world is
// restored; when the bytes cannot become a handle nothing else is asked.
TEST(PictHandles, DataQuickTimeCannotUseGivesNil)
{
    QuickTimeOnPath onPath;
    Host host;
    loadPicture(host);
    QuickTimeLog qt;
    ASSERT_NE(qt.module, nullptr);
    const std::vector<uint32_t> converted = {QT_PTR_TO_HAND, QT_GET_GWORLD, QT_PICTURE_TO_DIB, QT_KILL_PICTURE,
                                             QT_SET_GWORLD};
    struct Case {
        const char *what;
        std::string bytes;
        bool nilString;
    };
    const Case cases[] = {
        {"not a picture", "PICT and more", false},
        {"truncated", pictData(4, 4, {0xFF0000}), false},
        {"empty", "", false},
        {"nil", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qt.reset();
        Ref data = c.nilString ? Ref() : host.newString(c.bytes);
        EXPECT_FALSE(host.callGlobal(FROM_PICT, {Value::object(data)}).object);
        EXPECT_EQ(qt.calls(), converted);
        EXPECT_EQ(qt.liveHandles(), 0u);
        EXPECT_EQ(qt.world(), START_WORLD);
    }
    qt.reset();
    qt.failNext(QT_PTR_TO_HAND, -108);  // out of memory
    Ref data = host.newString(pictData(1, 1, {0xFF0000}));
    EXPECT_FALSE(host.callGlobal(FROM_PICT, {Value::object(data)}).object);
    EXPECT_EQ(qt.calls(), (std::vector<uint32_t>{QT_PTR_TO_HAND}));
    data.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Without QuickTime every call is refused; the glue looks again at the next call and
// works once QuickTime is there.
TEST(PictHandles, WithoutQuickTimeNilUntilItAppears)
{
    removeLeftoverDoubles();
    Host host;
    loadPicture(host);
    Ref data = host.newString(pictData(1, 1, {0x00FF00}));
    EXPECT_FALSE(host.callGlobal(FROM_PICT, {Value::object(data)}).object);
    EXPECT_FALSE(host.callGlobal(FROM_PICT, {Value::object(data)}).object);
    QuickTimeOnPath onPath;
    Result p = host.callGlobal(FROM_PICT, {Value::object(data)});
    ASSERT_TRUE(p.object);
    EXPECT_EQ(test::pictureText(host, p.get()), "g");
    p.object.reset();
    data.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// QuickTime's library is loaded from where QuickTime installs it, by its full path: the
// system folder, its QuickTime folder, then the absolute folders of PATH, first found
// first. A copy in the current folder (where a program may well be started, or a download
// lie) is never loaded, nor one in a folder PATH names relative to the current folder or
// drive; the marker file that each copy writes as it loads shows that none of them ran.
TEST(PictHandles, QuickTimeOnlyFromWhereItInstallsItself)
{
    removeLeftoverDoubles();
    enum Found { NOWHERE, SYSTEM, SYSTEM_QUICKTIME, PATH_FOLDER };
    enum Entry { NO_ENTRY, ABSOLUTE_ENTRY, DOT_ENTRY, RELATIVE_ENTRY, ROOTLESS_ENTRY };
    struct Case {
        const char *what;
        bool inCurrent, inSystem, inSystemQuickTime, inPathFolder;
        Entry entry;  // what PATH names in front of its own folders
        Found found;
    };
    const Case cases[] = {
        {"only in the current folder", true, false, false, false, NO_ENTRY, NOWHERE},
        {"in the current folder, PATH naming it as .", true, false, false, false, DOT_ENTRY, NOWHERE},
        {"in a folder PATH names from the current folder", false, false, false, true, RELATIVE_ENTRY, NOWHERE},
        {"in a folder PATH names without its drive", false, false, false, true, ROOTLESS_ENTRY, NOWHERE},
        {"in a folder on PATH", true, false, false, true, ABSOLUTE_ENTRY, PATH_FOLDER},
        {"in the system folder", true, true, false, false, NO_ENTRY, SYSTEM},
        {"in the system folder's QuickTime folder", false, false, true, false, NO_ENTRY, SYSTEM_QUICKTIME},
        {"in the system folder and on PATH", false, true, true, true, ABSOLUTE_ENTRY, SYSTEM},
        {"in the QuickTime folder and on PATH", false, false, true, true, ABSOLUTE_ENTRY, SYSTEM_QUICKTIME},
    };
    const std::string marker = test::tempPath("quicktime-loaded");
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = test::tempPath("quicktime-" + std::to_string(number++));
        test::TemporaryFolder folders(base);
        SystemFolder system(inFolder(base, "system32"));
        PlacedDoubles placed;
        const std::string current = inFolder(base, "current"), installed = inFolder(base, "QuickTime");
        const std::string pathFolder = inFolder(installed, "QTSystem");
        std::string files[4];  // where each Found would find it
        if (c.inCurrent)
            placed.place(current);
        if (c.inSystem)
            files[SYSTEM] = placed.place(system.path);
        if (c.inSystemQuickTime)
            files[SYSTEM_QUICKTIME] = placed.place(inFolder(system.path, "QuickTime"));
        if (c.inPathFolder)
            files[PATH_FOLDER] = placed.place(pathFolder);
        std::filesystem::create_directories(current);
        std::string entry = c.entry == ABSOLUTE_ENTRY   ? test::windowsPathOf(pathFolder)
                            : c.entry == DOT_ENTRY      ? "."
                            : c.entry == RELATIVE_ENTRY ? "QTSystem"
                            : c.entry == ROOTLESS_ENTRY ? test::windowsPathOf(pathFolder).substr(2)
                                                        : "";
        test::ScopedCurrentFolder in(c.entry == RELATIVE_ENTRY ? installed : current);
        FolderOnPath path(entry);
        test::ScopedEnvironment markLoads("QRV_QUICKTIME_MARKER", marker);
        std::filesystem::remove(marker);
        {
            Host host;
            loadPicture(host);
#if !defined(_WIN32)
            size_t loadsBefore = qrvwinLibraryLoadCount();
#endif
            Ref data = host.newString(pictData(1, 1, {0x00FF00}));
            Result p = host.callGlobal(FROM_PICT, {Value::object(data)});
            EXPECT_EQ(static_cast<bool>(p.object), c.found != NOWHERE);
            if (p.object) {
                EXPECT_EQ(test::pictureText(host, p.get()), "g");
            }
            EXPECT_EQ(std::filesystem::exists(marker), c.found != NOWHERE);
            const std::string expected = c.found == NOWHERE ? "" : test::windowsPathOf(files[c.found]);
#if defined(_WIN32)
            if (c.found != NOWHERE)
                EXPECT_NE(GetModuleHandleA(expected.c_str()), nullptr);
#else
            // One load at most, by the full path of the file found.
            std::vector<std::string> loads;
            for (size_t i = loadsBefore; i < qrvwinLibraryLoadCount(); ++i) {
                loads.push_back(qrvwinLibraryLoadName(i));
                EXPECT_EQ(qrvwinLibraryLoadFlags(i), uint32_t(LOAD_WITH_ALTERED_SEARCH_PATH));
            }
            EXPECT_EQ(loads, c.found == NOWHERE ? std::vector<std::string>{} : std::vector<std::string>{expected});
#endif
            p.object.reset();
            data.reset();
            EXPECT_CLEAN_AUDIT(host);
        }
        std::filesystem::remove(marker);
    }
}

TEST(GWorldHandles, TheHostBuildsThePictureAndOwnsTheWorldUnlessBypassed)
{
    Host host;
    loadPicture(host);
    uint32_t kept = makeGraphicsWorld(2, 1, {0xFF0000, 0x0000FF});
    Result a = host.callGlobal(FROM_GWORLD, {Value::integer(int32_t(kept)), Value::boolean(true)});
    EXPECT_EQ(test::pictureText(host, a.get()), "rb");
    EXPECT_TRUE(graphicsWorldExists(kept));
    // Only the low byte of the Boolean counts: 0x100 is false, and the host takes the world.
    Result b = host.callGlobal(FROM_GWORLD, {Value::integer(int32_t(kept)), Value::booleanWord(0x100)});
    EXPECT_EQ(test::pictureText(host, b.get()), "rb");
    EXPECT_FALSE(lastGWorldReceived().byPassOwnership);
    EXPECT_FALSE(graphicsWorldExists(kept));
    // Unknown worlds are the host's matter; handle 0 never reaches it.
    EXPECT_FALSE(host.callGlobal(FROM_GWORLD, {Value::integer(-1), Value::boolean(true)}).object);
    EXPECT_EQ(lastGWorldReceived().handle, 0xFFFFFFFFu);
    host.resetCounters();
    EXPECT_FALSE(host.callGlobal(FROM_GWORLD, {Value::integer(0), Value::boolean(true)}).object);
    EXPECT_EQ(host.entryCalls("REALBuildPictureFromGWorld"), 0u);
    a.object.reset();
    b.object.reset();
    EXPECT_CLEAN_AUDIT(host);
}

TEST(PictureDescriptions, TypeHandleAndTheEmptyMembers)
{
    Host host;
    loadPicture(host);
    for (int32_t depth : kPictureDepths) {
        SCOPED_TRACE(depth);
        Ref p = test::pictureFromText(host, "kw", depth == 2 ? 1 : depth);
        bool dib = depth != kPlainPicture;
        EXPECT_EQ(host.callMethod(p.get(), "DataTypeQRV as integer").integer(), dib ? 5 : kPlainPictureType);
        if (dib) {
            EXPECT_EQ(uint32_t(host.callMethod(p.get(), "DataHandleQRV as integer").integer()),
                      uint32_t(reinterpret_cast<uintptr_t>(pictureState(host, p.get()).block)));
        }
        EXPECT_FALSE(host.callMethod(p.get(), "PicHandleQRV as picture").object);
        EXPECT_FALSE(host.callMethod(p.get(), "PicHandleDataQRV as string").object);
    }
    EXPECT_EQ(callOnNil(host, "DataTypeQRV as integer").integer(), -1);
    EXPECT_EQ(callOnNil(host, "DataHandleQRV as integer").integer(), -1);
    EXPECT_EQ(callOnNil(host, "MakeHBITMAPQRV as integer").integer(), 0);
    EXPECT_FALSE(callOnNil(host, "PicHandleQRV as picture").object);
    EXPECT_CLEAN_AUDIT(host);
}

// A host that describes nothing: the open answers -1, -1 and 0.
TEST(PictureDescriptions, APictureTheHostCannotDescribe)
{
    HostSettings settings;
    settings.missing = {"lockPictureDescription"};
    Host host(settings);
    loadPicture(host);
    Ref p = test::pictureFromText(host, "rg", 32);
    EXPECT_EQ(host.callMethod(p.get(), "DataTypeQRV as integer").integer(), -1);
    EXPECT_EQ(host.callMethod(p.get(), "DataHandleQRV as integer").integer(), -1);
    EXPECT_EQ(host.callMethod(p.get(), "MakeHBITMAPQRV as integer").integer(), 0);
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// The bitmap MakeHBITMAPQRV hands out holds the picture and belongs to the caller; a
// picture that is not a packed DIB gives none.
TEST(DeviceBitmaps, MakeHBITMAPRoundTripsThroughGetDIBits)
{
    Host host;
    loadPicture(host);
#if !defined(_WIN32)
    size_t dcs = qrvwinLiveDCs(), objects = qrvwinLiveGdiObjects();
#endif
    for (int32_t depth : {32, 24, 8, 4, 1}) {
        SCOPED_TRACE(depth);
        const char *text = depth == 1 ? "kwk wkw" : "rgb wkc";
        Ref p = test::pictureFromText(host, text, depth);
        int32_t handle = host.callMethod(p.get(), "MakeHBITMAPQRV as integer").integer();
        ASSERT_NE(handle, 0);
        auto bitmap = reinterpret_cast<HBITMAP>(uintptr_t(uint32_t(handle)));
        BITMAP described{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof described, &described), int(sizeof described));
        EXPECT_EQ(described.bmWidth, 3);
        EXPECT_EQ(described.bmHeight, 2);
        EXPECT_EQ(bitmapWords(bitmap, 3, 2), pictureWords(host, p.get()));
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    Ref plain = test::pictureFromText(host, "rg", kPlainPicture);
    EXPECT_EQ(host.callMethod(plain.get(), "MakeHBITMAPQRV as integer").integer(), 0);
#if !defined(_WIN32)
    EXPECT_EQ(qrvwinLiveDCs(), dcs);
    EXPECT_EQ(qrvwinLiveGdiObjects(), objects);
#endif
    plain.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Indexed packed DIBs as a host may hold them: a 40-byte header, a colour table, then
// rows or runs.
struct PackedDib {
    uint16_t bits;
    int32_t height;                 // negative: rows top-down
    uint32_t compression;
    std::vector<uint8_t> data;      // rows or runs
    int64_t imageSize = -1;         // -1: the data's size
    int32_t sizeChange = 0;         // bytes added to (or taken from) the block
};

// "rgbww" above "yyyyr": colour-table indexes 0 red, 1 green, 2 blue, 3 white, 4 yellow.
const char *const RUN_PICTURE = "rgbww yyyyr";
const uint32_t RUN_TABLE[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xFFFF00};

HGLOBAL packedBlock(const PackedDib &d)
{
    const size_t tableBytes = sizeof RUN_TABLE / sizeof RUN_TABLE[0] * 4;
    const size_t bytes = 40 + tableBytes + d.data.size();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size_t(int64_t(bytes) + d.sizeChange));
    auto *p = static_cast<unsigned char *>(GlobalLock(block));
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 5;
    h.biHeight = d.height;
    h.biPlanes = 1;
    h.biBitCount = d.bits;
    h.biCompression = d.compression;
    h.biSizeImage = uint32_t(d.imageSize < 0 ? int64_t(d.data.size()) : d.imageSize);
    h.biClrUsed = sizeof RUN_TABLE / sizeof RUN_TABLE[0];
    std::memcpy(p, &h, sizeof h);
    for (size_t i = 0; i < sizeof RUN_TABLE / sizeof RUN_TABLE[0]; ++i) {
        RGBQUAD q{BYTE(RUN_TABLE[i]), BYTE(RUN_TABLE[i] >> 8), BYTE(RUN_TABLE[i] >> 16), 0};
        std::memcpy(p + 40 + 4 * i, &q, 4);
    }
    size_t kept = d.sizeChange < 0 ? d.data.size() - size_t(-d.sizeChange) : d.data.size();
    std::memcpy(p + 40 + tableBytes, d.data.data(), kept);
    GlobalUnlock(block);
    return block;
}

// Bottom row first. Runs: (n, index) pairs; 00 00 ends a line, 00 01 the bitmap, and
// 00 n gives n indexes one by one, padded to an even byte count.
const std::vector<uint8_t> RUNS_8 = {0x04, 0x04, 0x01, 0x00, 0x00, 0x00,                    // yyyy r
                                     0x00, 0x03, 0x00, 0x01, 0x02, 0x00, 0x02, 0x03, 0x00, 0x01};  // rgb ww
const std::vector<uint8_t> RUNS_4 = {0x04, 0x44, 0x01, 0x00, 0x00, 0x00,                    // yyyy r
                                     0x00, 0x05, 0x01, 0x23, 0x30, 0x00, 0x00, 0x01};       // rgbww
const std::vector<uint8_t> ROWS_8 = {4, 4, 4, 4, 0, 0, 0, 0, 0, 1, 2, 3, 3, 0, 0, 0};  // rows of 8 bytes

// Run-length DIBs, which Windows itself turns into bitmaps, give the pixels of the plain
// DIB of the same picture. A block too short for the runs its header states, runs without
// a stated size, top-down runs and runs of the other bit count give none.
TEST(DeviceBitmaps, RunLengthDibsGiveThePixelsOfThePlainDib)
{
#if !defined(_WIN32)
    size_t dcs = qrvwinLiveDCs(), objects = qrvwinLiveGdiObjects();
#endif
    std::vector<uint32_t> expected;
    for (char c : std::string(RUN_PICTURE))
        if (c != ' ')
            expected.push_back(test::letterColour(c));
    struct Case {
        const char *what;
        PackedDib dib;
        bool made;
    };
    const Case cases[] = {
        {"plain 8 bits", {8, 2, BI_RGB, ROWS_8}, true},
        {"BI_RLE8", {8, 2, BI_RLE8, RUNS_8}, true},
        {"BI_RLE4", {4, 2, BI_RLE4, RUNS_4}, true},
        {"BI_RLE8 one byte short", {8, 2, BI_RLE8, RUNS_8, -1, -1}, false},
        {"BI_RLE4 stating more than the block holds", {4, 2, BI_RLE4, RUNS_4, int64_t(RUNS_4.size()) + 1}, false},
        {"BI_RLE8 of image size 0", {8, 2, BI_RLE8, RUNS_8, 0}, false},
        {"BI_RLE8 top-down", {8, -2, BI_RLE8, RUNS_8}, false},
        {"BI_RLE8 of 4 bits", {4, 2, BI_RLE8, RUNS_8}, false},
        {"BI_RLE4 of 8 bits", {8, 2, BI_RLE4, RUNS_4}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HGLOBAL block = packedBlock(c.dib);
        HBITMAP bitmap = DibToDeviceBitmap(block, nullptr);
        EXPECT_EQ(bitmap != nullptr, c.made);
        if (bitmap) {
            EXPECT_EQ(bitmapWords(bitmap, 5, 2), expected);
            EXPECT_TRUE(DeleteObject(bitmap));
        }
        GlobalFree(block);
    }
#if !defined(_WIN32)
    EXPECT_EQ(qrvwinLiveDCs(), dcs);
    EXPECT_EQ(qrvwinLiveGdiObjects(), objects);
    EXPECT_EQ(qrvwinLockedGlobalBlocks(), 0u);
#endif
}

// A small picture (top-down words 0x00RRGGBB) that a test writes as a packed DIB of any
// form Windows writes. Its channels are 00, 10, EF and FF, which 5 and 6 bits keep
// exactly, so every form shows the very same colours.
struct SmallPicture {
    int32_t width, height;
    std::vector<uint32_t> words;
};

const uint32_t A = 0xEF1010, B = 0x10EF10, C = 0x1010EF, D = 0xFFFFFF, E = 0x000000, F = 0xFFEF10;
const SmallPicture COLOURS = {5, 3, {A, A, B, C, D,  //
                                     E, A, F, F, B,  //
                                     D, D, D, E, A}};
const SmallPicture TWO_COLOURS = {5, 3, {A, A, E, E, A,  //
                                         E, A, A, A, E,  //
                                         E, E, E, E, A}};

const uint32_t FIVE_FIVE_FIVE[3] = {0x7C00, 0x03E0, 0x001F};
const uint32_t EIGHT_EIGHT_EIGHT[3] = {0xFF0000, 0x00FF00, 0x0000FF};

struct DibForm {
    uint32_t headerSize;          // 12, 40, 108 or 124 (52 and 56 are no header Windows writes)
    uint16_t bits;
    uint32_t compression = BI_RGB;
    std::array<uint32_t, 3> masks = {0, 0, 0};  // BI_BITFIELDS: red, green, blue
    uint32_t colorsUsed = 0;      // not 0: the header's colours-used and the table's entries
    size_t keep = 0;              // not 0: the block ends after so many bytes
};

void put32(std::vector<uint8_t> &out, size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); }

// A colour through three masks: each channel's top bits placed where its mask says.
uint32_t masked(uint32_t colour, const uint32_t *masks)
{
    uint32_t v = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t mask = masks[c], shift = 0, length = 0;
        while (mask && !(mask >> shift & 1))
            ++shift;
        while (shift + length < 32 && (mask >> (shift + length) & 1))
            ++length;
        uint32_t channel = (colour >> (16 - 8 * c)) & 0xFF;
        v |= (length >= 8 ? channel << (length - 8) : channel >> (8 - length)) << shift;
    }
    return v;
}

// The packed DIB of `picture` in form `f`: header (masks and sRGB colour space in the
// larger ones), masks, colour table (the picture's colours in order of first appearance,
// then filler), rows bottom-up or runs of equal indexes.
std::vector<uint8_t> packedDib(const DibForm &f, const SmallPicture &picture)
{
    const bool core = f.headerSize == 12;
    const bool fields = f.compression == BI_BITFIELDS;
    const uint32_t *masks = fields ? f.masks.data() : f.bits == 16 ? FIVE_FIVE_FIVE : EIGHT_EIGHT_EIGHT;
    std::vector<uint32_t> colours;
    for (uint32_t w : picture.words)
        if (std::find(colours.begin(), colours.end(), w) == colours.end())
            colours.push_back(w);
    size_t entries = f.colorsUsed ? f.colorsUsed : f.bits <= 8 ? size_t(1) << f.bits : 0;
    auto index = [&](uint32_t w) { return uint32_t(std::find(colours.begin(), colours.end(), w) - colours.begin()); };

    std::vector<uint8_t> image;
    const uint32_t stride = (uint32_t(picture.width) * f.bits + 31) / 32 * 4;
    for (int32_t m = 0; m < picture.height; ++m) {  // bottom row first
        const uint32_t *row = &picture.words[size_t(picture.height - 1 - m) * size_t(picture.width)];
        if (f.compression == BI_RLE8 || f.compression == BI_RLE4) {
            for (int32_t x = 0; x < picture.width;) {
                int32_t n = 1;
                while (x + n < picture.width && row[x + n] == row[x])
                    ++n;
                uint32_t i = index(row[x]);
                image.push_back(uint8_t(n));
                image.push_back(uint8_t(f.compression == BI_RLE8 ? i : i << 4 | i));
                x += n;
            }
            image.push_back(0);
            image.push_back(m + 1 < picture.height ? 0 : 1);  // end of the line, of the bitmap
            continue;
        }
        std::vector<uint8_t> bytes(stride);
        for (int32_t x = 0; x < picture.width; ++x) {
            uint32_t w = row[x];
            switch (f.bits) {
            case 24: bytes[3 * x] = uint8_t(w); bytes[3 * x + 1] = uint8_t(w >> 8); bytes[3 * x + 2] = uint8_t(w >> 16); break;
            case 32: put32(bytes, 4 * size_t(x), masked(w, masks)); break;
            case 16: {
                uint32_t v = masked(w, masks);
                bytes[2 * x] = uint8_t(v);
                bytes[2 * x + 1] = uint8_t(v >> 8);
                break;
            }
            default: {
                int perByte = 8 / f.bits;
                bytes[x / perByte] |= uint8_t(index(w) << (8 - f.bits * (x % perByte + 1)));
            }
            }
        }
        image.insert(image.end(), bytes.begin(), bytes.end());
    }

    std::vector<uint8_t> out(f.headerSize);
    put32(out, 0, f.headerSize);
    if (core) {
        const uint16_t fieldsOfCore[4] = {uint16_t(picture.width), uint16_t(picture.height), 1, f.bits};
        std::memcpy(out.data() + 4, fieldsOfCore, sizeof fieldsOfCore);
    } else {
        BITMAPINFOHEADER h{};
        h.biSize = f.headerSize;
        h.biWidth = picture.width;
        h.biHeight = picture.height;
        h.biPlanes = 1;
        h.biBitCount = f.bits;
        h.biCompression = f.compression;
        h.biSizeImage = DWORD(image.size());
        h.biClrUsed = f.colorsUsed;
        std::memcpy(out.data(), &h, sizeof h);
        // Masks lie after the first 40 bytes: inside a larger header, else behind it.
        if (fields && f.headerSize == 40)
            out.resize(52);
        if (fields)
            for (int c = 0; c < 3; ++c)
                put32(out, 40 + 4 * size_t(c), f.masks[c]);
        if (f.headerSize >= 108)
            put32(out, 56, 0x73524742);  // the colour space: sRGB
    }
    for (size_t i = 0; i < entries; ++i) {
        uint32_t c = i < colours.size() ? colours[i] : 0x5A6B7C + uint32_t(i);  // filler past the colours
        const uint8_t entry[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
        out.insert(out.end(), entry, entry + (core ? 3 : 4));
    }
    out.insert(out.end(), image.begin(), image.end());
    if (f.keep)
        out.resize(f.keep);
    return out;
}

std::vector<uint8_t> blockBytes(Host &host, const Ref &picture)
{
    HGLOBAL block = pictureState(host, picture.get()).block;
    auto *p = static_cast<const uint8_t *>(GlobalLock(block));
    std::vector<uint8_t> bytes(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// Pictures the host keeps as packed DIBs of every form Windows writes. Only the 32-bit
// DIB with a 40-byte BI_RGB header and no colour table is read in place; every other one
// is drawn by the host (as GDI draws it) into a 32-bit copy, which operations read, and
// MakeHBITMAPQRV makes a bitmap of those GDI takes with a 12- or 40-byte header, bit-field
// masks included. Each gives the colours of the same picture as a BI_RGB DIB. Assigning
// EmbededMaskQRV writes into the block only of the DIB read in place, never into a
// header, masks or table. A malformed DIB gives 0 and nil and is not written.
TEST(DeviceBitmaps, PackedDibsOfEveryFormGiveThePictureTheyHold)
{
    Host host;
    loadPicture(host);
#if !defined(_WIN32)
    size_t dcs = qrvwinLiveDCs(), objects = qrvwinLiveGdiObjects();
#endif
    enum Reading { IN_PLACE, COPIED, REFUSED };
    struct Case {
        const char *what;
        DibForm form;
        bool bitmap;      // MakeHBITMAPQRV makes one
        Reading reading;  // how the picture's operations read it
    };
    const std::array<uint32_t, 3> RGB565 = {0xF800, 0x07E0, 0x001F}, RGB888 = {0xFF0000, 0x00FF00, 0x0000FF},
                                  BGR888 = {0x0000FF, 0x00FF00, 0xFF0000};
    const Case cases[] = {
        {"1 bit", {40, 1}, true, COPIED},
        {"4 bits", {40, 4}, true, COPIED},
        {"8 bits", {40, 8}, true, COPIED},
        {"16 bits", {40, 16}, true, COPIED},
        {"24 bits", {40, 24}, true, COPIED},
        {"32 bits", {40, 32}, true, IN_PLACE},
        {"BI_RLE8", {40, 8, BI_RLE8}, true, COPIED},
        {"BI_RLE4", {40, 4, BI_RLE4}, true, COPIED},
        {"bit fields, 16 bits 5-6-5", {40, 16, BI_BITFIELDS, RGB565}, true, COPIED},
        {"bit fields, 32 bits", {40, 32, BI_BITFIELDS, RGB888}, true, COPIED},
        {"bit fields, 32 bits, red low", {40, 32, BI_BITFIELDS, BGR888}, true, COPIED},
        {"12-byte header, 8 bits", {12, 8}, true, COPIED},
        {"108-byte header, 8 bits", {108, 8}, false, COPIED},
        {"124-byte header, bit fields 5-6-5", {124, 16, BI_BITFIELDS, RGB565}, false, COPIED},
        {"108-byte header, 32 bits", {108, 32}, false, COPIED},
        {"124-byte header, 32 bits", {124, 32}, false, COPIED},
        {"32 bits with a colour table", {40, 32, BI_RGB, {}, 3}, true, COPIED},
        {"8 bits, colours-used 300", {40, 8, BI_RGB, {}, 300}, true, COPIED},
        {"bit fields, masks cut off by the block's end", {40, 32, BI_BITFIELDS, RGB888, 0, 44}, false, REFUSED},
        {"bit fields at 24 bits", {40, 24, BI_BITFIELDS, RGB888}, false, REFUSED},
        {"52-byte header", {52, 32, BI_BITFIELDS, RGB888}, false, REFUSED},
        {"56-byte header", {56, 32}, false, REFUSED},
    };
    Ref mask = makePicture(host, 5, 3, std::vector<uint32_t>(15, 0x00C81234));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const SmallPicture &picture = c.form.bits == 1 ? TWO_COLOURS : COLOURS;
        const std::vector<uint8_t> dib = packedDib(c.form, picture);
        Ref p = makeDibPicture(host, dib);

        int32_t handle = host.callMethod(p.get(), "MakeHBITMAPQRV as integer").integer();
        EXPECT_EQ(handle != 0, c.bitmap);
        if (handle) {
            auto bitmap = reinterpret_cast<HBITMAP>(uintptr_t(uint32_t(handle)));
            EXPECT_EQ(bitmapWords(bitmap, 5, 3), picture.words);
            EXPECT_TRUE(DeleteObject(bitmap));
        }

        host.resetCounters();
        Result turned = host.callMethod(p.get(), "Rotate180QRV as picture");
        EXPECT_EQ(host.entryCalls("drawPicturePrimitive"), c.reading == COPIED ? 1u : 0u);
        ASSERT_EQ(bool(turned.object), c.reading != REFUSED);
        if (turned.object) {
            std::vector<uint32_t> colours;
            for (uint32_t w : pictureWords(host, turned.get()))
                colours.insert(colours.begin(), w & 0xFFFFFF);
            EXPECT_EQ(colours, picture.words);
        }
        turned.object.reset();

        host.callSetter(p.get(), MASK, {Value::boolean(false)}, Value::object(mask));
        EXPECT_EQ(blockBytes(host, p) != dib, c.reading == IN_PLACE);
    }
    mask.reset();
#if !defined(_WIN32)
    EXPECT_EQ(qrvwinLiveDCs(), dcs);
    EXPECT_EQ(qrvwinLiveGdiObjects(), objects);
#endif
    EXPECT_CLEAN_AUDIT(host);
}

#if !defined(_WIN32)
// When the screen DC or the bitmap cannot be had, the answer is 0 and nothing is kept:
// no DC, no GDI object, no lock on the picture's block.
TEST(DeviceBitmaps, MakeHBITMAPFailuresKeepNothing)
{
    Host host;
    loadPicture(host);
    Ref p = test::pictureFromText(host, "rgb", 32);
    size_t dcs = qrvwinLiveDCs(), objects = qrvwinLiveGdiObjects();
    qrvwinFailGetDC(1);
    EXPECT_EQ(host.callMethod(p.get(), "MakeHBITMAPQRV as integer").integer(), 0);
    qrvwinFailGdi("CreateDIBitmap", 1);
    EXPECT_EQ(host.callMethod(p.get(), "MakeHBITMAPQRV as integer").integer(), 0);
    qrvwinResetRecords();
    EXPECT_EQ(qrvwinLiveDCs(), dcs);
    EXPECT_EQ(qrvwinLiveGdiObjects(), objects);
    EXPECT_EQ(qrvwinLockedGlobalBlocks(), 0u);
    p.reset();
    EXPECT_CLEAN_AUDIT(host);
}
#endif

TEST(EmbeddedMask, ReadingGivesTheFourthBytesAsGrey)
{
    Host host;
    loadPicture(host);
    Ref p = makePicture(host, 3, 1, {0x00112233, 0xC8445566, 0xFF778899});
    Result plain = host.callMethod(p.get(), MASK, {Value::boolean(false)});
    EXPECT_EQ(pictureWords(host, plain.get()), (std::vector<uint32_t>{0x000000, 0xC8C8C8, 0xFFFFFF}));
    Result swapped = host.callMethod(p.get(), MASK, {Value::boolean(true)});
    EXPECT_EQ(pictureWords(host, swapped.get()), (std::vector<uint32_t>{0xFFFFFF, 0x373737, 0x000000}));
    // Pictures of other kinds reach the mask through a copy whose fourth bytes are 0.
    Ref deep = test::pictureFromText(host, "rgb", 24);
    Result black = host.callMethod(deep.get(), MASK, {Value::booleanWord(0x100)});
    EXPECT_EQ(test::pictureText(host, black.get()), "kkk");
    Result white = host.callMethod(deep.get(), MASK, {Value::boolean(true)});
    EXPECT_EQ(test::pictureText(host, white.get()), "www");
    EXPECT_FALSE(callOnNil(host, MASK, {Value::boolean(false)}).object);
    for (Result *r : {&plain, &swapped, &black, &white})
        r->object.reset();
    p.reset();
    deep.reset();
    EXPECT_CLEAN_AUDIT(host);
}

// Assigning stores the mask's red bytes (or 255 minus them) as the fourth bytes of a
// 32-bit picture in place, over the area both pictures cover; colours stay.
TEST(EmbeddedMask, AssigningStoresTheRedChannel)
{
    Host host;
    loadPicture(host);
    const std::vector<uint32_t> colours = {0x00102030, 0x77405060, 0x00708090, 0xFFA0B0C0};
    auto fourthBytes = [&](const Ref &p) {
        std::vector<uint32_t> out;
        for (uint32_t w : pictureWords(host, p.get()))
            out.push_back(w >> 24);
        return out;
    };
    auto sameColours = [&](const Ref &p) {
        std::vector<uint32_t> words = pictureWords(host, p.get());
        for (size_t i = 0; i < words.size(); ++i)
            if ((words[i] & 0xFFFFFF) != (colours[i] & 0xFFFFFF))
                return false;
        return true;
    };
    struct Case {
        const char *what;
        int32_t maskWidth, maskHeight;
        bool swap;
        std::vector<uint32_t> fourth;
    };
    const Case cases[] = {
        {"same size", 2, 2, false, {200, 200, 200, 200}},
        {"same size, swapped", 2, 2, true, {55, 55, 55, 55}},
        {"larger mask", 5, 3, false, {200, 200, 200, 200}},
        {"one pixel", 1, 1, false, {200, 0x77, 0, 0xFF}},
        {"one column, swapped", 1, 2, true, {55, 0x77, 55, 0xFF}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Ref p = makePicture(host, 2, 2, colours);
        Ref mask = makePicture(host, c.maskWidth, c.maskHeight,
                               std::vector<uint32_t>(size_t(c.maskWidth * c.maskHeight), 0x00C81234), 24);
        host.callSetter(p.get(), MASK, {Value::boolean(c.swap)}, Value::object(mask));
        EXPECT_EQ(fourthBytes(p), c.fourth);
        EXPECT_TRUE(sameColours(p));
    }
    // Reading it back gives the grey of the assigned mask.
    Ref p = makePicture(host, 2, 2, colours);
    Ref mask = test::pictureFromText(host, "ss ss", 32);  // red C0
    host.callSetter(p.get(), MASK, {Value::boolean(false)}, Value::object(mask));
    Result grey = host.callMethod(p.get(), MASK, {Value::boolean(false)});
    EXPECT_EQ(test::pictureText(host, grey.get()), "ss ss");
    grey.object.reset();
    // Nil changes nothing, and neither does a picture held at another depth.
    Ref untouched = makePicture(host, 2, 2, colours);
    host.callSetter(untouched.get(), MASK, {Value::boolean(true)}, Value::nil());
    EXPECT_EQ(pictureWords(host, untouched.get()), colours);
    Ref deep = test::pictureFromText(host, "rg", 24);
    host.callSetter(deep.get(), MASK, {Value::boolean(true)}, Value::object(mask));
    EXPECT_EQ(test::pictureText(host, deep.get()), "rg");
    const Member *m = host.findMember("Picture", MASK);
    ASSERT_NE(m, nullptr);
    host.callSetter(*m, nullptr, {Value::boolean(false)}, Value::object(mask));
    p.reset();
    mask.reset();
    untouched.reset();
    deep.reset();
    EXPECT_CLEAN_AUDIT(host);
}
