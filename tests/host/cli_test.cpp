// qrvhost as a user runs it: exit statuses, error lines, help, and what the subcommands
// write. Runs the built binary through a POSIX shell, so it is part of the Linux suites
// only.
#include "cli/descriptions.h"
#include "host/png.h"
#include "tests/support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qrv {
namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string readFile(const fs::path &path) { return test::fileBytes(path.string()); }

std::string quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qrvhost-cli-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs qrvhost in the test's folder; `before` is shell text run first (in the same
    // folder), such as a reader started in the background; `output` is where standard
    // output goes instead of a file that Outcome::out is read from (/dev/full, say).
    Outcome run(const std::vector<std::string> &args, const std::string &input = "", const std::string &before = "",
                const std::string &output = "")
    {
        std::string command = quoted(QRV_HOST_BINARY);
        for (const std::string &a : args)
            command += " " + quoted(a);
        fs::path in = dir_ / "stdin", out = dir_ / "stdout", err = dir_ / "stderr";
        std::ofstream(in) << input;
        command = "cd " + quoted(dir_.string()) + " || exit 99; " + before + command + " <" + quoted(in.string()) + " >" +
                  quoted(output.empty() ? out.string() : output) +
                  " 2>" + quoted(err.string()) + "; status=$?; wait; exit $status";
        Outcome o;
        int raw = std::system(command.c_str());
        o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        o.out = output.empty() ? readFile(out) : "";
        o.err = readFile(err);
        return o;
    }

    fs::path write(const std::string &name, const std::string &text)
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }

    static std::string sample() { return (fs::path(QRV_SOURCE_DIR) / "samples" / "testcard.png").string(); }

    // The output writer's temporaries (.qrvhost-PID-N.tmp, beside their targets) still
    // anywhere under the test's folder: a run leaves none, whether it succeeds or fails.
    std::vector<std::string> leftoverTemporaries() const
    {
        std::vector<std::string> found;
        for (const auto &entry : fs::recursive_directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".qrvhost-", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
                found.push_back(fs::relative(entry.path(), dir_).string());
        }
        return found;
    }

    fs::path dir_;
};

// Every text between `before` and the next double quote.
std::vector<std::string> quotedAfter(const std::string &text, const std::string &before)
{
    std::vector<std::string> found;
    for (size_t at = text.find(before); at != std::string::npos; at = text.find(before, at)) {
        at += before.size();
        size_t end = text.find('"', at);
        if (end == std::string::npos)
            break;
        found.push_back(text.substr(at, end - at));
    }
    return found;
}

int lines(const std::string &text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// The start of a PNG file of an RGB picture of that size: its signature and a whole
// header chunk, nothing after.
std::string pngHeader(uint32_t width, uint32_t height)
{
    std::string header = test::bigEndianWord(width) + test::bigEndianWord(height) + std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + test::pngChunk("IHDR", header);
}

// Command lines that cannot be obeyed are told in one line with a hint to the help;
// input that cannot be used (files, values, scripts) in one line of its own. Both exit 2.
TEST_F(Cli, UsageAndInputErrorsGiveOneLineAndStatusTwo)
{
    const std::string fixture = test::plugin("QRVTestFixture"), picture = test::plugin("QRVPicture");
    const std::string echo = "FixtureEcho(s as string) as string";
    const std::string words = "FixtureWords(a as integer, b as double, c as boolean, d as single) as integer";
    fs::create_directories(dir_ / "folder");
    fs::path big = write("big.bin", "");
    fs::resize_file(big, uintmax_t(3) << 30);  // sparse: 3 GiB that take no room
    write("wide.png", pngHeader(1u << 26, 1));
    std::string deep = "Print ";
    for (int i = 0; i < 20000; ++i)
        deep += "f(";
    deep += "1" + std::string(20000, ')') + "\n";
    struct Case {
        std::vector<std::string> args;
        const char *message;
        bool hint;
        std::string input = "";
    } cases[] = {
        {{}, "no command given", true},
        {{"frobnicate"}, "unknown command frobnicate", true},
        {{"vocabulary"}, "vocabulary needs a PLUGIN", true},
        {{"vocabulary", test::plugin("QRVDebug"), "--colour"}, "unknown option --colour", true},
        {{"vocabulary", test::plugin("QRVDebug"), "--host-version", "new"}, "--host-version needs a number", true},
        {{"vocabulary", test::plugin("QRVDebug"), "--without", "RegisterPluginVersion,NoSuchEntry"},
         "the host has no entry point NoSuchEntry", true},
        {{"call", picture, "CloneQRV as picture", sample(), "-o", "a.png", "-o", "b.png"}, "-o is given more than once", true},
        {{"gallery", "out", "--image", sample(), "--image", sample()}, "--image is given more than once", true},
        {{"run"}, "run needs a SCRIPT", true},
        {{"run", "-"}, "run needs at least one --plugin", true},
        {{"gallery"}, "gallery needs an OUTDIR", true},
        {{"vocabulary", "/nonexistent/QRVNothing.so"}, "/nonexistent/QRVNothing.so", false},
        {{"vocabulary", "folder"}, "it is a folder, not a plug-in", false},
        {{"run", "missing.qrv", "--plugin", test::plugin("QRVDebug")}, "cannot read script missing.qrv", false},
        {{"run", "folder", "--plugin", test::plugin("QRVDebug")}, "cannot read script folder: it is a folder", false},
        {{"run", "-", "--plugin", picture}, "-: line 1: the expression nests deeper than 100 levels", false, deep},
        {{"call", fixture, echo, "@folder"}, "argument s: cannot read folder: it is a folder", false},
        {{"call", fixture, echo, "@big.bin"}, "argument s: big.bin is too large: 3221225472 bytes", false},
        {{"call", fixture, words, "1", "1e400", "true", "1"}, "argument b: '1e400' is not a number", false},
        {{"call", fixture, words, "1", "1", "true", "-1e39"}, "argument d: '-1e39' is not a single", false},
        {{"call", picture, "CloneQRV as picture", "wide.png"}, "wide.png: picture of 67108864 x 1 is too large", false},
        {{"gallery", "out", "--image", "missing.png"}, "missing.png", false},
        {{"gallery", "out", "--plugin", test::plugin("QRVDebug")}, "registers no members of Picture", false},
        {{"reference"}, "reference needs an OUTDIR", true},
        {{"reference", "out", "--gallery", "a", "--gallery", "b"}, "--gallery is given more than once", true},
        {{"reference", "out", "--plugins", "/nonexistent"}, "no plug-in /nonexistent/QRVPicture", false},
        {{"reference", "out", "--source", "/nonexistent"}, "/nonexistent/picture/reference.txt: cannot be read", false},
        {{"reference", "out", "--gallery", "folder"}, "no gallery in folder", false},
    };
    for (const Case &c : cases) {
        Outcome o = run(c.args, c.input);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(lines(o.err), c.hint ? 2 : 1) << o.err;
        EXPECT_EQ(o.err.find("try 'qrvhost help'") != std::string::npos, c.hint) << o.err;
        EXPECT_EQ(o.out, "");
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

TEST_F(Cli, EverySubcommandHasHelp)
{
    Outcome all = run({"help"});
    EXPECT_EQ(all.status, 0);
    for (const char *command : {"vocabulary", "call", "run", "gallery", "reference"}) {
        EXPECT_NE(all.out.find(std::string("  ") + command + " "), std::string::npos) << command;
        Outcome o = run({command, "--help"});
        EXPECT_EQ(o.status, 0) << command;
        EXPECT_EQ(o.out.rfind(std::string("usage: qrvhost ") + command, 0), 0u) << o.out;
        EXPECT_EQ(o.err, "");
    }
}

// The reference lists every member and description that do not match and every example
// that does not run, and exits 1, with the pages written all the same.
TEST_F(Cli, ReferenceTellsWhatTheDescriptionsLack)
{
    fs::path tree = dir_ / "tree";
    for (const reference::DescribedPlugin &p : reference::DESCRIBED_PLUGINS) {
        fs::create_directories(tree / p.folder);
        fs::copy_file(reference::descriptionPath(QRV_SOURCE_DIR, p), reference::descriptionPath(tree.string(), p));
    }
    fs::create_directory_symlink(fs::path(QRV_SOURCE_DIR) / "samples", tree / "samples");
    std::string debug = readFile(reference::descriptionPath(tree.string(), reference::DESCRIBED_PLUGINS[5]));
    size_t at = debug.find("global: CallDebuggerQRV");
    ASSERT_NE(at, std::string::npos);
    size_t line = std::count(debug.begin(), debug.begin() + static_cast<long>(at), '\n') + 1;
    std::ofstream(reference::descriptionPath(tree.string(), reference::DESCRIBED_PLUGINS[5]), std::ios::binary)
        << debug.substr(0, at) << "global: CallTheDebuggerQRV\n  does: Stops.\n  example:\n    Print 1\n    CallTheDebuggerQRV\n";
    Outcome o = run({"reference", "out", "--source", tree.string()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("describes global \"CallTheDebuggerQRV\", which QRVDebug does not register"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("no description of global \"CallDebuggerQRV\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("no description of global \"DebuggerPresentQRV as boolean\""), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(reference::descriptionPath(tree.string(), reference::DESCRIBED_PLUGINS[5]) + ":" + std::to_string(line + 2) +
                         ": the example does not run: line 2: no variable or method named CallTheDebuggerQRV"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("picture/reference.txt"), std::string::npos) << "the other examples run: " << o.err;
    EXPECT_NE(o.err.find("problems: descriptions that do not match what the plug-ins register, or examples that do not run"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.out, (fs::path("out") / "index.html").string() + "\n");
    EXPECT_TRUE(fs::exists(dir_ / "out" / "QRVDebug.html"));
}

TEST_F(Cli, VocabularyJsonHoldsWhatTheTableHolds)
{
    Outcome table = run({"vocabulary", test::plugin("QRVCG")});
    Outcome json = run({"vocabulary", test::plugin("QRVCG"), "--json"});
    ASSERT_EQ(table.status, 0);
    ASSERT_EQ(json.status, 0);
    // Every declaration of the table appears in the JSON, in the same order.
    std::vector<std::string> fromTable, fromJson;
    std::istringstream rows(table.out);
    for (std::string row; std::getline(rows, row);) {
        std::vector<std::string> cols;
        std::istringstream c(row);
        for (std::string col; std::getline(c, col, '\t');)
            cols.push_back(col);
        if (cols.size() >= 3 && cols[0] != "class" && cols[0] != "control")
            fromTable.push_back(cols[2]);
    }
    fromJson = quotedAfter(json.out, "\"declaration\": \"");
    EXPECT_GT(fromTable.size(), 100u);
    EXPECT_EQ(fromJson, fromTable);
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '{'), std::count(json.out.begin(), json.out.end(), '}'));
}

TEST_F(Cli, ScriptErrorNamesItsLineAndNothingAfterItRuns)
{
    fs::path script = write("broken.qrv", "Print \"first\"\nx = 1 +\nPrint \"never\"\n");
    Outcome o = run({"run", script.string(), "--plugin", test::plugin("QRVDebug")});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "first\n");
    EXPECT_NE(o.err.find("broken.qrv: line 2: "), std::string::npos) << o.err;
    EXPECT_EQ(lines(o.err), 1) << o.err;  // the script's fault: no hint to the help
}

TEST_F(Cli, RunReadsStandardInputAndWritesPictures)
{
    Outcome o = run({"run", "-", "--plugin", test::plugin("QRVPicture")},
                    "p = LoadPicture(\"" + sample() + "\")\nq = p.Rotate90QRV\nPrint q\nSavePicture q, \"turned.png\"\n");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "240x320\n");
    Host host;
    std::string error;
    Ref written = loadPng(host, (dir_ / "turned.png").string(), 32, error);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(test::pictureSize(host, written.get()), "240x320");
    EXPECT_EQ(leftoverTemporaries(), std::vector<std::string>{});
}

TEST_F(Cli, BadPictureFilesAreNamedAndNothingIsWrittenHalfWay)
{
    write("not-a.png", "GIF89a this is no PNG");
    struct Case {
        std::string script, message;
    } cases[] = {
        {"p = LoadPicture(\"absent.png\")\n", "absent.png"},
        {"p = LoadPicture(\"not-a.png\")\n", "not-a.png"},
        {"p = LoadPicture(\"" + sample() + "\")\nSavePicture p, \"no/such/folder/out.png\"\n", "no/such/folder/out.png"},
    };
    for (const Case &c : cases) {
        Outcome o = run({"run", "-", "--plugin", test::plugin("QRVPicture")}, c.script);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
    EXPECT_EQ(leftoverTemporaries(), std::vector<std::string>{});
}

// What -o writes and how: a file or a new name is replaced whole (keeping a replaced
// file's permissions), a link is written through and stays a link, a FIFO or a device is
// written directly and stays what it is, a name of any legal length works; a folder or a
// missing folder is refused in a line that names the user's file. No temporary is left.
TEST_F(Cli, OutputReplacesFilesWholeAndWritesThroughLinksAndDevices)
{
    const std::string picture = test::plugin("QRVPicture");
    auto clone = [&](const std::string &out, const std::string &before = "") {
        return run({"call", picture, "CloneQRV as picture", sample(), "-o", out}, "", before);
    };
    auto isTheCard = [&](const fs::path &file) {
        Host host;
        std::string error;
        Ref p = loadPng(host, file.string(), 32, error);
        return p && test::pictureSize(host, p.get()) == "320x240";
    };
    struct stat st {};

    ASSERT_EQ(clone("new.png").status, 0);
    EXPECT_TRUE(isTheCard(dir_ / "new.png"));

    write("kept.png", "old");
    fs::permissions(dir_ / "kept.png", fs::perms(0640));
    ASSERT_EQ(clone("kept.png").status, 0);
    EXPECT_TRUE(isTheCard(dir_ / "kept.png"));
    EXPECT_EQ(fs::status(dir_ / "kept.png").permissions() & fs::perms::all, fs::perms(0640));

    write("target.png", "old");
    fs::create_symlink("target.png", dir_ / "link.png");
    fs::create_directories(dir_ / "sub");
    fs::create_symlink("../made.png", dir_ / "sub" / "dangling.png");
    ASSERT_EQ(clone("link.png").status, 0);
    ASSERT_EQ(clone("sub/dangling.png").status, 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
    EXPECT_TRUE(isTheCard(dir_ / "target.png"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "dangling.png"));
    EXPECT_TRUE(isTheCard(dir_ / "made.png"));

    const std::string longName = std::string(250, 'n') + ".png";  // 254 bytes: legal
    ASSERT_EQ(clone(longName).status, 0) << clone(longName).err;
    EXPECT_TRUE(isTheCard(dir_ / longName));

    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    Outcome piped = clone("fifo", "timeout 20 cat fifo > from-fifo.png & ");
    EXPECT_EQ(piped.status, 0) << piped.err;
    ASSERT_EQ(lstat((dir_ / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(isTheCard(dir_ / "from-fifo.png"));

    ASSERT_EQ(mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "making a device needs root";
    EXPECT_EQ(clone("null").status, 0);
    ASSERT_EQ(lstat((dir_ / "null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    fs::create_directories(dir_ / "folder");
    for (const char *refused : {"folder", "no/such/folder/out.png"}) {
        Outcome o = clone(refused);
        EXPECT_EQ(o.status, 2) << refused;
        EXPECT_NE(o.err.find(std::string("cannot write ") + refused + ": "), std::string::npos) << o.err;
        EXPECT_EQ(lines(o.err), 1) << o.err;
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(leftoverTemporaries(), std::vector<std::string>{});
}

// A picture that does not come is no success: one line, exit 1, and the file named for it
// is left as it was.
TEST_F(Cli, NilPictureWithOutputFailsAndTouchesNoFile)
{
    write("earlier.png", "earlier");
    Outcome o = run({"call", test::plugin("QRVPicture"), "ScaleQRV(width as integer, height as integer, AntiAlias as boolean) as picture",
                     sample(), "0", "0", "true", "-o", "earlier.png"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("gave nil; nothing was written to earlier.png"), std::string::npos) << o.err;
    EXPECT_EQ(lines(o.err), 1) << o.err;
    EXPECT_EQ(readFile(dir_ / "earlier.png"), "earlier");
}

// The bitmap MakeHBITMAPQRV hands its caller is deleted once it is printed, by call and by
// run (under LeakSanitizer a bitmap left behind fails the run).
TEST_F(Cli, CallerOwnedBitmapsAreDeleted)
{
    const std::string picture = test::plugin("QRVPicture");
    Outcome called = run({"call", picture, "MakeHBITMAPQRV as integer", sample()});
    EXPECT_EQ(called.status, 0) << called.err;
    EXPECT_EQ(called.err, "");
    EXPECT_NE(called.out, "0\n");
    Outcome ran = run({"run", "-", "--plugin", picture}, "p = LoadPicture(\"" + sample() + "\")\nPrint p.MakeHBITMAPQRV\n");
    EXPECT_EQ(ran.err, "");
}

TEST_F(Cli, GalleryRendersEveryOperationAndLinksOnlyWhatItWrote)
{
    std::string error;
    ASSERT_TRUE(test::writeSmallSample((dir_ / "small.png").string(), error)) << error;
    Outcome o = run({"gallery", "out", "--image", "small.png", "--plugin", test::plugin("QRVPicture")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, (fs::path("out") / "index.html").string() + "\n");
    std::string page = readFile(dir_ / "out" / "index.html");
    EXPECT_EQ(page.find("failed: "), std::string::npos) << page;
    std::vector<std::string> sources = quotedAfter(page, "src=\"");
    std::set<std::string> linked(sources.begin(), sources.end());
    std::set<std::string> written;
    for (const auto &entry : fs::directory_iterator(dir_ / "out"))
        if (entry.path().extension() == ".png")
            written.insert(entry.path().filename().string());
    EXPECT_FALSE(linked.empty());
    EXPECT_EQ(linked, written);
    // Every operation the plug-in registers has its card: the quarter turns at least.
    EXPECT_NE(page.find("Rotate90QRV as picture"), std::string::npos);
}

// Output that does not get out is a failed run, whatever wrote it: standard output checked to
// its close, a file or device to its last write. One line names what could not be written,
// and the exit status is 1.
TEST_F(Cli, EveryWriteThatFailsExitsOneWithOneLine)
{
    const std::string picture = test::plugin("QRVPicture"), debug = test::plugin("QRVDebug");
    const std::string load = "p = LoadPicture(\"" + sample() + "\")\n";
    struct Case {
        std::vector<std::string> args;
        std::string input, output;  // output: where standard output goes
        const char *message;
    } cases[] = {
        {{"vocabulary", debug}, "", "/dev/full", "cannot write standard output: No space left on device"},
        {{"vocabulary", debug, "--json"}, "", "/dev/full", "cannot write standard output: No space left on device"},
        {{"help"}, "", "/dev/full", "cannot write standard output: No space left on device"},
        {{"run", "-", "--plugin", debug}, "Print 1\n", "/dev/full", "cannot write standard output: No space left on device"},
        {{"run", "-", "--plugin", debug}, "For i = 1 To 100000000\nPrint i\nNext\n", "/dev/full",
         "cannot write standard output: No space left on device"},
        {{"call", picture, "CountColorQRV(col as color) as integer", sample(), "&hFFFFFF"}, "", "/dev/full",
         "cannot write standard output: No space left on device"},
        {{"call", picture, "CloneQRV as picture", sample(), "-o", "/dev/full"}, "", "", "cannot write /dev/full: No space left on device"},
        {{"run", "-", "--plugin", picture}, load + "SavePicture p, \"/dev/full\"\nPrint \"never\"\n", "",
         "-: line 2: cannot write /dev/full: No space left on device"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.input);
        Outcome o = run(c.args, c.input, "", c.output);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, std::string("qrvhost: ") + c.message + "\n");
        EXPECT_EQ(o.out, "");
    }
}

// What the plug-ins send the debugger shows on standard error, one line each, in order,
// with what cannot be seen written out; --quiet-debug leaves it out.
TEST_F(Cli, DebuggerMessagesShowOnStandardErrorInOrder)
{
    const std::string script = "DebugMessageQRV(\"before\")\nDebugMessageEnableQRV(True)\nDebugMessageQRV(\"one\")\n"
                               "Print \"printed\"\nDebugMessageQRV(\"a\tb\")\nDebugMessageQRV(\"\")\n";
    Outcome shown = run({"run", "-", "--plugin", test::plugin("QRVDebug")}, script);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "printed\n");
    EXPECT_EQ(shown.err, "debug: one\ndebug: a\\x09b\ndebug: \n");
    Outcome quiet = run({"run", "-", "--plugin", test::plugin("QRVDebug"), "--quiet-debug"}, script);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "printed\n");
    EXPECT_EQ(quiet.err, "");
}

// A file name that holds a NUL byte is refused in one line that shows it, and nothing is
// written or read under the part before it.
TEST_F(Cli, FileNamesHoldingANulAreRefused)
{
    write("tc.png", readFile(sample()));
    const std::string load = "p = LoadPicture(\"tc.png\")\n";
    for (const std::string &script : {load + "SavePicture p, \"out" + std::string(1, '\0') + ".png\"\n",
                                      "p = LoadPicture(\"tc.png" + std::string(1, '\0') + "garbage\")\nPrint p\n"}) {
        Outcome o = run({"run", "-", "--plugin", test::plugin("QRVPicture")}, script);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("\\x00"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("holds a NUL byte"), std::string::npos) << o.err;
        EXPECT_EQ(lines(o.err), 1) << o.err;
        EXPECT_EQ(o.out, "");
    }
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// Standard input is held to the same 256 MiB as a script file.
TEST_F(Cli, StandardInputIsHeldTo256MiB)
{
    Outcome o = run({"run", "-", "--plugin", test::plugin("QRVDebug")}, "", "truncate -s 300M stdin; ");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "qrvhost: the script on standard input is too large: more than 268435456 bytes\n");
}

// Messages show what cannot be seen: a byte-order mark as U+FEFF, a line end or another
// control character in a name as \x0A, so that every message stays one line.
TEST_F(Cli, MessagesShowWhatCannotBeSeen)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        const char *shows;
    } cases[] = {
        {{"run", "-", "--plugin", test::plugin("QRVDebug")}, "Print 1 \xEF\xBB\xBF\n", "unexpected character 'U+FEFF'"},
        {{"run", "new\nline.qrv", "--plugin", test::plugin("QRVDebug")}, "", "cannot read script new\\x0Aline.qrv"},
        {{"call", test::plugin("QRVPicture"), "CloneQRV as picture", sample(), "-o", "no\nfolder/x.png"}, "",
         "cannot write no\\x0Afolder/x.png"},
        {{"call", test::plugin("QRVPicture"), "Clone\x1bQRV as picture", sample()}, "", "registers no member 'Clone\\x1BQRV as picture'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shows);
        Outcome o = run(c.args, c.input);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.shows), std::string::npos) << o.err;
        EXPECT_EQ(lines(o.err), 1) << o.err;
    }
}

// A picture PNG cannot hold here is refused before anything is written, saying why.
TEST_F(Cli, APictureTooLargeForPngIsRefusedBeforeWriting)
{
    Outcome o = run({"call", test::plugin("QRVPicture"), "ScaleQRV(width as integer, height as integer, AntiAlias as boolean) as picture",
                     sample(), "1", "1000001", "false", "-o", "tall.png"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "qrvhost: cannot write tall.png: a picture of 1 x 1000001 cannot be saved as PNG: at most 1000000 pixels on a side\n");
    EXPECT_FALSE(fs::exists(dir_ / "tall.png"));
    EXPECT_EQ(leftoverTemporaries(), std::vector<std::string>{});
}

// A damaged PNG file is refused in one line, exit 2.
TEST_F(Cli, ADamagedPictureFileGivesOneLine)
{
    std::string card = readFile(sample());
    write("cut.png", card.substr(0, card.size() / 2));
    Outcome o = run({"call", test::plugin("QRVPicture"), "CloneQRV as picture", "cut.png"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "qrvhost: the picture called on: cut.png: the file ends too soon\n");
}

// ---- Output folders: the gallery and the reference lose nothing that is not their own.

// Every entry under `root` (links not followed) with what it is: a file's bytes, a link's
// target, a folder; two listings show everything a run changed.
std::map<std::string, std::string> listing(const fs::path &root)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = fs::relative(it->path(), root).generic_string();
        fs::file_status s = it->symlink_status();
        entries[name] = fs::is_symlink(s) ? "link to " + fs::read_symlink(it->path()).string()
                        : fs::is_directory(s) ? "folder"
                        : fs::is_regular_file(s) ? "file " + readFile(it->path())
                                                 : "other";
    }
    return entries;
}

// The names whose entries differ between two listings.
std::set<std::string> changes(const std::map<std::string, std::string> &before, const std::map<std::string, std::string> &after)
{
    std::set<std::string> changed;
    for (const auto &[name, what] : before)
        if (!after.count(name) || after.at(name) != what)
            changed.insert(name);
    for (const auto &[name, what] : after)
        if (!before.count(name))
            changed.insert(name);
    return changed;
}

// The names a record of qrvhost's holds, with the record itself, as `prefix` + name.
std::set<std::string> recorded(const fs::path &folder, const std::string &prefix)
{
    std::set<std::string> names = {prefix + ".qrvhost-files"};
    std::istringstream record(readFile(folder / ".qrvhost-files"));
    std::string line;
    std::getline(record, line);
    while (std::getline(record, line))
        names.insert(prefix + line);
    return names;
}

// The hostile names each subcommand may be given: a folder full of entries of the user's
// (files named as the gallery names its own, a folder, links), an existing file as the
// folder, a link to a folder elsewhere, a name with a line end, a full device. Whatever
// the run does, every entry that changes is one of the tool's own files, named in its
// record; the user's entries are as they were, in the folder and elsewhere.
TEST_F(Cli, HostileOutputNamesChangeNothingButTheToolsOwnFiles)
{
    std::string error;
    ASSERT_TRUE(test::writeSmallSample((dir_ / "small.png").string(), error)) << error;
    const std::string picture = test::plugin("QRVPicture");
    auto userFiles = [&](const fs::path &folder) {
        fs::create_directories(folder / "98-folder.png");
        std::ofstream(folder / "99-mine.png") << "mine";
        std::ofstream(folder / "00-sample.png") << "mine too";
        std::ofstream(folder / "notes.txt") << "notes";
        std::ofstream(folder / "98-folder.png" / "inside.txt") << "inside";
        fs::create_symlink("/etc", folder / "97-link.png");
        fs::create_symlink("notes.txt", folder / "pictures.txt");
    };
    for (const char *folder : {"full", "elsewhere", "rfull", "relsewhere"})
        userFiles(dir_ / folder);
    fs::create_symlink("elsewhere", dir_ / "link");
    fs::create_symlink("relsewhere", dir_ / "rlink");
    std::ofstream(dir_ / "a-file") << "a file";
    const std::vector<std::string> gallery = {"--image", "small.png", "--plugin", picture};
    const std::vector<std::string> reference = {"--gallery", "full"};
    struct Case {
        const char *command, *folder;
        int status;
        std::string owner;  // the folder whose record names what may change
    } cases[] = {
        {"gallery", "full", 0, "full"},
        {"gallery", "full", 0, "full"},  // again: the earlier run's files replaced, nothing else
        {"gallery", "link", 0, "elsewhere"},
        {"gallery", "new\nline", 0, "new\nline"},
        {"gallery", "a-file", 2, ""},
        {"gallery", "/dev/full", 2, ""},
        {"reference", "rfull", 0, "rfull"},
        {"reference", "rfull", 0, "rfull"},
        {"reference", "rlink", 0, "relsewhere"},
        {"reference", "new\nline too", 0, "new\nline too"},
        {"reference", "a-file", 2, ""},
        {"reference", "/dev/full", 2, ""},
        {"reference", "full", 2, ""},  // the gallery's folder
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {c.command, c.folder};
        const std::vector<std::string> &options = c.command == std::string("gallery") ? gallery : reference;
        args.insert(args.end(), options.begin(), options.end());
        SCOPED_TRACE(std::string(c.command) + " " + c.folder);
        auto before = listing(dir_);
        Outcome o = run(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.status) {
            EXPECT_EQ(lines(o.err), 1) << o.err;
        }
        std::set<std::string> own = c.owner.empty() ? std::set<std::string>{} : recorded(dir_ / c.owner, c.owner + "/");
        own.insert({c.owner, "stdin", "stdout", "stderr"});
        for (const std::string &changed : changes(before, listing(dir_)))
            EXPECT_TRUE(own.count(changed)) << changed << " changed";
    }
    Outcome mixed = run({"reference", "full"});
    EXPECT_NE(mixed.err.find("holds what another qrvhost subcommand wrote"), std::string::npos) << mixed.err;
    // A page of the user's where the gallery writes its own is left, and the run refused.
    fs::create_directories(dir_ / "page");
    std::ofstream(dir_ / "page" / "index.html") << "my own page";
    Outcome clash = run({"gallery", "page", "--image", "small.png", "--plugin", picture});
    EXPECT_EQ(clash.status, 2);
    EXPECT_NE(clash.err.find("cannot write page/index.html: a file that qrvhost gallery did not write is there"), std::string::npos)
        << clash.err;
    EXPECT_EQ(readFile(dir_ / "page" / "index.html"), "my own page");
    // The user's entries are all still there, as they were.
    for (const char *folder : {"full", "elsewhere", "rfull", "relsewhere"}) {
        EXPECT_EQ(readFile(dir_ / folder / "99-mine.png"), "mine");
        EXPECT_EQ(readFile(dir_ / folder / "00-sample.png"), "mine too");
        EXPECT_EQ(readFile(dir_ / folder / "98-folder.png" / "inside.txt"), "inside");
        EXPECT_TRUE(fs::is_symlink(dir_ / folder / "97-link.png"));
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "rlink"));
    EXPECT_EQ(readFile(dir_ / "a-file"), "a file");
}

// A folder that cannot be written stops the gallery before its first picture, and one that
// cannot be read before anything is written, each in one line (exit 2). Run as an
// ordinary user, for whom the folder's permissions hold.
TEST_F(Cli, AFolderThatCannotBeWrittenStopsBeforeTheFirstPicture)
{
    std::string error;
    ASSERT_TRUE(test::writeSmallSample((dir_ / "small.png").string(), error)) << error;
    fs::create_directories(dir_ / "read-only");
    fs::create_directories(dir_ / "closed");
    fs::permissions(dir_ / "read-only", fs::perms(0555));
    fs::permissions(dir_ / "closed", fs::perms(0));
    const std::string asUser = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct Case {
        const char *folder, *message;
    } cases[] = {
        {"read-only", "qrvhost: cannot write read-only/.qrvhost-files: Permission denied\n"},
        {"closed", "qrvhost: cannot read the output folder closed: Permission denied\n"},
    };
    for (const Case &c : cases) {
        Outcome o = run({"gallery", c.folder, "--image", "small.png", "--plugin", test::plugin("QRVPicture")}, "", asUser);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(o.out, "");
    }
    fs::permissions(dir_ / "closed", fs::perms(0755));
    EXPECT_TRUE(fs::is_empty(dir_ / "read-only"));
    EXPECT_TRUE(fs::is_empty(dir_ / "closed"));
}

// A gallery written before records were kept is known by its page: what the page shows of
// its own goes (its pictures, the maps of differing pixels it wrote beside the Windows
// build's), and nothing else, not the Windows build's pictures nor a file of the user's.
TEST_F(Cli, AGalleryFromBeforeRecordsLosesWhatItsPageNamedAndNothingElse)
{
    std::string error;
    ASSERT_TRUE(test::writeSmallSample((dir_ / "small.png").string(), error)) << error;
    fs::create_directories(dir_ / "out" / "windows");
    write("out/index.html", "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>QRVPicture gallery</title>\n<body>"
                            "<img src=\"01-old.png\"><img src=\"windows/01-old.png\"><img src=\"windows/01-old-differences.png\">"
                            "<img src=\"../elsewhere.png\"><a href=\"../reference/index.html\"></a></body></html>\n");
    for (const char *name : {"out/01-old.png", "out/windows/01-old.png", "out/windows/01-old-differences.png", "out/03-mine.png",
                             "out/pictures.tsv", "elsewhere.png"})
        write(name, "old");
    Outcome o = run({"gallery", "out", "--image", "small.png", "--plugin", test::plugin("QRVPicture")});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "01-old.png"));
    EXPECT_FALSE(fs::exists(dir_ / "out" / "windows" / "01-old-differences.png"));
    for (const char *kept : {"out/windows/01-old.png", "out/03-mine.png", "elsewhere.png"})
        EXPECT_EQ(readFile(dir_ / kept), "old") << kept;
    EXPECT_NE(readFile(dir_ / "out" / "pictures.tsv"), "old");
}

}
}
