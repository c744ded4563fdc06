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
    explicit FolderOnPath(const std::string &folder) : test::ScopedEnvironment("PATH", folder + ";" + test::environmentValue("PATH"))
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
    for (const std::string &file : {inFolder(system.path, QT_LIBRARY_NAME), inFolder(quickTimeFolder, QT_LIBRARY_NAME)}) {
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

// Packed DIBs as a host may hold them: a 40-byte header, a colour table, then rows or runs.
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
    const size_t tableBytes = d.bits <= 8 ? sizeof RUN_TABLE / sizeof RUN_TABLE[0] * 4 : 12;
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
    h.biClrUsed = d.bits <= 8 ? sizeof RUN_TABLE / sizeof RUN_TABLE[0] : 0;
    std::memcpy(p, &h, sizeof h);
    if (d.bits <= 8) {
        for (size_t i = 0; i < sizeof RUN_TABLE / sizeof RUN_TABLE[0]; ++i) {
            RGBQUAD q{BYTE(RUN_TABLE[i]), BYTE(RUN_TABLE[i] >> 8), BYTE(RUN_TABLE[i] >> 16), 0};
            std::memcpy(p + 40 + 4 * i, &q, 4);
        }
    } else {
        const uint32_t masks[] = {0xFF0000, 0x00FF00, 0x0000FF};  // bit fields: red, green, blue
        std::memcpy(p + 40, masks, sizeof masks);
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
// a stated size, top-down runs, runs of the other bit count and bit fields give none.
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
    const std::vector<uint8_t> fields(5 * 2 * 4, 0x80);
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
        {"bit fields", {32, 2, BI_BITFIELDS, fields}, false},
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
