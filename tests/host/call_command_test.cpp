// qrvhost call: arguments converted by their declared types, results printed or written,
// and every argument that does not convert refused with a usage error (exit status 2).
#include "cli/cli.h"
#include "host/png.h"
#include "tests/support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

using namespace qrv;

namespace {

std::string call(std::vector<std::string> args)
{
    std::ostringstream out;
    int status = cli::callCommand(args, out);
    EXPECT_EQ(status, 0);
    return out.str();
}

std::string usageError(std::vector<std::string> args)
{
    std::ostringstream out;
    try {
        cli::callCommand(args, out);
    } catch (const cli::UsageError &e) {
        EXPECT_EQ(out.str(), "");
        return e.message;
    }
    ADD_FAILURE() << "no usage error";
    return "";
}

std::string fileBytes(const std::string &path) { return test::fileBytes(path); }

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}

TEST(CallCommand, ConvertsEachTypeAndPrintsTheResult)
{
    const std::string fixture = test::plugin("QRVTestFixture");
    const std::string words = "FixtureWords(a as integer, b as double, c as boolean, d as single) as integer";
    struct Case {
        std::vector<std::string> args;
        std::string printed;
    };
    const std::string bytes("a\0b\xFF", 4);
    const std::string file = test::tempPath("qrv_call_bytes.bin");
    writeFile(file, bytes);
    const Case cases[] = {
        {{words, "5", "2.75", "true", "0.5"}, "112\n"},           // 5 + trunc(2.75) + 100 + 10 x 0.5
        {{words, "-2147483648", "1e3", "FALSE", "-0.25"}, "-2147482650\n"},
        {{words, "+7", "-1.5", "false", "0"}, "6\n"},
        {{"FixtureEcho(s as string) as string", "hello world"}, "hello world\n"},
        {{"FixtureEcho(s as string) as string", ""}, ""},        // the empty string prints nothing
        {{"FixtureEcho(s as string) as string", "@" + file}, bytes + "\n"},
        {{"FixtureHostVersion as double"}, "2012\n"},
        {{"FixtureInRuntime as boolean"}, "true\n"},
        {{"NewFixtureCounter as FixtureCounter"}, "FixtureCounter\n"},
        {{"Add(by as integer) as integer", "41"}, "41\n"},        // on a new instance
        {{"TouchQRV(by as integer) as integer", "nil", "9"}, "9\n"},  // the picture it is called on first
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), fixture);
        EXPECT_EQ(call(args), c.printed);
    }
    // A string result goes to -o byte for byte.
    const std::string out = test::tempPath("qrv_call_echo.bin");
    EXPECT_EQ(call({fixture, "FixtureEcho(s as string) as string", "@" + file, "-o", out}), "");
    EXPECT_EQ(fileBytes(out), bytes);
    std::remove(out.c_str());
    std::remove(file.c_str());
}

TEST(CallCommand, ArgumentsThatDoNotConvertAreUsageErrors)
{
    const std::string fixture = test::plugin("QRVTestFixture");
    const std::string words = "FixtureWords(a as integer, b as double, c as boolean, d as single) as integer";
    struct Case {
        std::vector<std::string> args;
        const char *message;  // a part of it
    };
    const Case cases[] = {
        {{words, "5.5", "1", "true", "1"}, "argument a: '5.5' is not an integer"},
        {{words, "2147483648", "1", "true", "1"}, "'2147483648' is not an integer"},
        {{words, "", "1", "true", "1"}, "'' is not an integer"},
        {{words, "1", "two", "true", "1"}, "argument b: 'two' is not a number"},
        {{words, "1", " 2", "true", "1"}, "' 2' is not a number"},
        {{words, "1", "2", "yes", "1"}, "argument c: 'yes' is not true or false"},
        {{words, "1", "2", "true"}, "takes 4 argument(s), 3 given"},
        {{words, "1", "2", "true", "1", "5"}, "takes 4 argument(s), 5 given"},
        {{"FixtureWords(a as integer)"}, "registers no member 'FixtureWords(a as integer)'"},
        {{"fixtureecho(s as string) as string", "x"}, "registers no member"},  // exactly as registered
        {{"FixtureHostVersion as double", "-o", "x.png"}, "-o needs a member with a picture or string result"},
        {{"TouchQRV(by as integer) as integer"}, "needs the picture it is called on"},
        {{"TouchQRV(by as integer) as integer", "nil", "&h10"}, "'&h10' is not an integer"},
        {{"FixtureDropTwice(o as FixtureCounter)", "@x"}, "'@x' is not nil"},
        {{"FixtureEcho(s as string) as string", "@/no/such/file"}, "cannot read /no/such/file"},
        {{"FixtureHostVersion as double", "--depth", "3"}, "--depth needs 1, 2, 4, 8, 24 or 32"},
        {{"FixtureHostVersion as double", "-o"}, "-o needs a file name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), fixture);
        EXPECT_NE(usageError(args).find(c.message), std::string::npos) << usageError(args);
    }
    EXPECT_NE(usageError({}).find("needs a PLUGIN and a DECLARATION"), std::string::npos);
}

// A member of a class, a control or the window and Graphics extensions is called on an
// object made for it; one that no object made here can reach says so in one line.
TEST(CallCommand, MembersOfRecordsAreCalledOnAnObjectMadeForThem)
{
    const std::string card = std::string(QRV_SOURCE_DIR) + "/samples/testcard.png";
    struct Case {
        const char *plugin;
        std::vector<std::string> args;
        std::string printed;
    };
    const Case cases[] = {
        {"QRVWindow", {"HasBorderQRV as Boolean"}, "true\n"},      // a new window has the overlapped frame
        {"QRVWindow", {"IsZoomedQRV as Boolean"}, "false\n"},
        {"QRVHTML", {"ScollbarH as Integer"}, "2\n"},              // a property of a new, opened control
        {"QRVHTML", {"DrawInto(g as graphics, x as integer, y as integer, width as integer, height as integer) as integer",
                     "nil", "0", "0", "8", "8"}, "-1\n"},
        {"QRVHTML", {"InHistory(url as string) as boolean", "https://example.org/"}, "false\n"},
        {"QRVPicture", {"SourcePicture as Picture"}, "nil\n"},     // of a new filter
        {"QRVPicture", {"PaintDesktopQRV", card}, ""},              // on the Graphics of the picture given
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), test::plugin(c.plugin));
        EXPECT_EQ(call(args), c.printed);
    }
    const struct {
        const char *plugin;
        std::vector<std::string> args;
        const char *message;
    } refused[] = {
        {"QRVHTML", {"Opened"}, "'Opened' is an event of HTMLViewerQRV: the plug-in raises it, and nothing calls it"},
        {"QRVHTML", {"ScollbarH as Integer", "7"}, "is a property, read from a new HTMLViewerQRV; to assign it, use a script"},
        {"QRVPicture", {"PaintDesktopQRV"}, "needs the picture whose Graphics it is called on"},
        {"QRVCG", {"RestoreApplicationDockTileImageQRV as boolean"}, "qrvhost makes no application object"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.args[0]);
        std::vector<std::string> args = r.args;
        args.insert(args.begin(), test::plugin(r.plugin));
        std::string message = usageError(args);
        EXPECT_NE(message.find(r.message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
    }
}

// Pictures from PNG files at every depth, written back as PNG; colours and MemoryBlocks.
TEST(CallCommand, PicturesColoursAndMemoryBlocks)
{
    const std::string plugin = test::plugin("QRVPicture");
    const std::string in = test::tempPath("qrv_call_in.png"), out = test::tempPath("qrv_call_out.png");
    {
        Host host;
        Ref p = test::pictureFromText(host, "rgbwkcm ymrgbwk kcymrgb wkcymrg bwkcymr");
        std::string error;
        ASSERT_TRUE(savePng(host, p.get(), in, error)) << error;
    }
    const char *rotate = "RotateQRV(angle as double,background as color) as picture";
    EXPECT_EQ(call({plugin, rotate, in, "30", "&hFFFFFF", "-o", out}), "");
    {
        Host host;
        std::string error;
        Ref turned = loadPng(host, out, 32, error);
        ASSERT_TRUE(turned) << error;
        EXPECT_EQ(test::pictureSize(host, turned.get()), "9x8");
        EXPECT_EQ(pictureWords(host, turned.get())[8], 0xFFFFFFu);  // an uncovered corner
    }
    EXPECT_EQ(call({plugin, rotate, in, "30", "&h00FFFFFF"}), "9x8\n");
    EXPECT_EQ(call({plugin, rotate, in, "nan", "&hFFFFFF"}), "nil\n");
    EXPECT_EQ(call({plugin, "CloneQRV as picture", "nil"}), "nil\n");
    // Every depth goes through the host's conversion and gives the same turned picture.
    const std::string reference = fileBytes(out);
    EXPECT_EQ(call({plugin, "Rotate90QRV as picture", in, "-o", out}), "");
    const std::string direct = fileBytes(out);
    for (const char *depth : {"24", "8", "4"}) {
        SCOPED_TRACE(depth);
        EXPECT_EQ(call({plugin, "Rotate90QRV as picture", in, "--depth", depth, "-o", out}), "");
        EXPECT_EQ(fileBytes(out), direct);
    }
    EXPECT_EQ(call({plugin, "CloneQRV as picture", in, "--depth", "1"}), "7x5\n");
    // A MemoryBlock holding a file's bytes: 105 bytes fit 7 x 5 x 3, 104 do not.
    const std::string block = test::tempPath("qrv_call_block.bin");
    const char *copy = "CopyRGBtoMemoryblock(destination as memoryblock, offset as integer) as boolean";
    writeFile(block, std::string(105, 'x'));
    EXPECT_EQ(call({plugin, copy, in, "@" + block, "0"}), "true\n");
    EXPECT_EQ(call({plugin, copy, in, "@" + block, "1"}), "false\n");
    EXPECT_EQ(call({plugin, copy, in, "nil", "0"}), "false\n");
    EXPECT_NE(usageError({plugin, copy, in, "105", "0"}).find("'105' is not @FILE or nil"), std::string::npos);
    EXPECT_NE(usageError({plugin, rotate, in, "30", "white"}).find("'white' is not a colour"), std::string::npos);
    EXPECT_NE(usageError({plugin, rotate, in, "30", "&hG0"}).find("is not a colour"), std::string::npos);
    EXPECT_NE(usageError({plugin, rotate, in + ".missing", "30", "&h0"}).find(".missing"), std::string::npos);
    for (const std::string &f : {in, out, block})
        std::remove(f.c_str());
}

// A byref parameter takes its starting value from the command line; what the member left
// in it is printed after the result, one "name = value" line each.
TEST(CallCommand, ByrefVariablesArePrintedAfterTheCall)
{
    std::string card = std::string(QRV_SOURCE_DIR) + "/samples/testcard.png";
    EXPECT_EQ(call({test::plugin("QRVPicture"),
                    "CountColorsQRV(byref red as memoryblock, byref blue as memoryblock, byref green as memoryblock, byref count as integer)",
                    card, "nil", "nil", "nil", "5"}),
              "red = memoryblock of 1024 bytes\nblue = memoryblock of 1024 bytes\ngreen = memoryblock of 1024 bytes\ncount = 76800\n");
    // One member clears its string variable, another leaves its integer alone.
    const std::string cg = test::plugin("QRVCG");
    EXPECT_EQ(call({cg, "NameValue(key as string, byref value as string) as boolean", "k", "hello"}), "false\nvalue = \n");
    EXPECT_EQ(call({cg, "IntegerValue(key as string, byref value as integer) as boolean", "k", "42"}), "false\nvalue = 42\n");
}

#if !defined(_WIN32)
// The bitmap MakeHBITMAPQRV hands its caller is deleted once it is printed, by call and by
// a script (here counted by the Win32 stand-in).
TEST(CallCommand, CallerOwnedBitmapsAreDeleted)
{
    std::string card = std::string(QRV_SOURCE_DIR) + "/samples/testcard.png";
    size_t before = qrvwinLiveBitmaps();
    EXPECT_NE(call({test::plugin("QRVPicture"), "MakeHBITMAPQRV as integer", card}), "0\n");
    EXPECT_EQ(qrvwinLiveBitmaps(), before);
    {
        Host host;
        host.load(test::plugin("QRVPicture"));
        std::istringstream script("p = LoadPicture(\"card\")\nh = p.MakeHBITMAPQRV\nPrint h\nPrint p.MakeHBITMAPQRV\n");
        std::ostringstream out;
        PictureFiles files;
        files.load = [&](Host &h, const std::string &) {
            std::string error;
            return loadPng(h, card, 32, error);
        };
        runScript(host, script, out, files);
        const std::string printed = out.str();
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2);
    }
    EXPECT_EQ(qrvwinLiveBitmaps(), before);
}
#endif

// A nil picture result with -o exits 1 and leaves the file named for it as it was.
TEST(CallCommand, NilPictureWithOutputFails)
{
    const std::string out = test::tempPath("qrv_call_nil.png");
    writeFile(out, "earlier");
    std::ostringstream printed;
    EXPECT_EQ(cli::callCommand({test::plugin("QRVPicture"), "RotateQRV(angle as double,background as color) as picture",
                                std::string(QRV_SOURCE_DIR) + "/samples/testcard.png", "nan", "&h0", "-o", out},
                               printed),
              1);
    EXPECT_EQ(printed.str(), "");
    EXPECT_EQ(fileBytes(out), "earlier");
    std::remove(out.c_str());
}

// A file name holding a NUL byte, which the command line of a shell cannot give but a
// caller's argument list can, is refused, never cut short at the NUL.
TEST(CallCommand, FileNamesHoldingANulAreRefused)
{
    const std::string picture = test::plugin("QRVPicture");
    const std::string cut = test::tempPath("qrv_call_cut");
    const std::string card = std::string(QRV_SOURCE_DIR) + "/samples/testcard.png";
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{picture, "CloneQRV as picture", card, "-o", cut + std::string(1, '\0') + ".png"},
          std::vector<std::string>{picture, "CloneQRV as picture", card + std::string(1, '\0') + "garbage"},
          std::vector<std::string>{test::plugin("QRVTestFixture"), "FixtureEcho(s as string) as string", "@" + card + std::string(1, '\0')}}) {
        std::ostringstream out;
        std::string message;
        try {
            cli::callCommand(args, out);
        } catch (const HostError &e) {
            message = e.what();
        } catch (const cli::UsageError &e) {
            message = e.message;
        }
        EXPECT_NE(message.find("holds a NUL byte"), std::string::npos) << message;
        EXPECT_NE(message.find("\\x00"), std::string::npos) << message;
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_TRUE(test::fileBytes(cut).empty());
}
