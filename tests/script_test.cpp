// Scripts drive members the way a program in the host language would.
#include "tests/support.h"

#include "host/script.h"

#include <sstream>

#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

using namespace qrv;

namespace {

struct ScriptRun {
    std::string output;
    std::string error;
    int errorLine = 0;
};

ScriptRun run(Host &host, const std::string &script)
{
    std::istringstream in(script);
    std::ostringstream out;
    ScriptRun r;
    try {
        runScript(host, in, out, PictureFiles{});
    } catch (const ScriptError &e) {
        r.error = e.what();
        r.errorLine = e.line;
    }
    r.output = out.str();
    return r;
}

}

TEST(Script, DrivesInstancesPropertiesMethodsAndSetters)
{
    Host host;
    host.load(test::plugin("QRVTestFixture"));
    ScriptRun r = run(host,
                "c = New FixtureCounter   ' an instance\n"
                "c.value = 40\n"
                "Print c.Value, c.add(2), c.Value\n"
                "c.Scaled(4) = 10.0\n"
                "Print c.Scaled(2), c.scaled(3)\n"
                "d = NewFixtureCounter\n"
                "Print d.Value, FixtureInRuntime, &h00FF10, True, Nil, \"text\"\n"
                "Print FixtureWords(1, 2.5, true, 0.25)\n"
                "Print FixtureEcho(\"a\"\"b\"), -7, -0.5\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "40\t42\t42\n5\t7.5\n0\tTrue\t&h00FF10\tTrue\tNil\ttext\n105\na\"b\t-7\t-0.5\n");
    EXPECT_CLEAN_AUDIT(host);
}

// Objects set before the first line are the script's variables; a host string among them
// is a string, which string parameters take.
TEST(Script, VariablesSetBeforeTheFirstLineKeepTheirKind)
{
    Host host;
    host.load(test::plugin("QRVTestFixture"));
    ScriptSetup setup;
    setup.variables.emplace_back("s", host.newString("a b"));
    setup.variables.emplace_back("c", host.newInstance("FixtureCounter"));
    std::istringstream in("c.value = 3\nPrint FixtureEcho(s), s, c.Value\n");
    std::ostringstream out;
    runScript(host, in, out, std::move(setup));
    EXPECT_EQ(out.str(), "a b\ta b\t3\n");
    EXPECT_CLEAN_AUDIT(host);
}

// What the examples of the reference make in their first lines: a window with a native
// window, a control as a running program opens it, and a picture's Graphics.
TEST(Script, MakesWindowsControlsAndGraphics)
{
    Host host;
    for (const char *p : {"QRVWindow", "QRVHTML", "QRVPicture"})
        host.load(test::plugin(p));
    ScriptRun r = run(host,
                      "win = New Window\n"
                      "win.HasMaximizeBoxQRV = False\n"
                      "Print win, win.HasMaximizeBoxQRV, win.HasMinimizeBoxQRV\n"
                      "viewer = New HTMLViewerQRV\n"
                      "Print viewer, viewer.ScollbarH\n"
                      "card = BinaryStringtoPictureQRV(PicturetoBinaryStringQRV(NewPaletteQRV(2).NewPicture(8, 4)))\n"
                      "g = card.Graphics\n"
                      "g.PaintDesktopQRV\n"
                      "Print g, viewer.DrawInto(g, 0, 0, 8, 4)\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "window\tFalse\tTrue\nHTMLViewerQRV\t2\ngraphics\t-1\n");
    // The viewer was opened: in a running program it asks for its Opened handler.
    EXPECT_EQ(host.entryCalls("GetEventInstance"), 1u);
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Script, ErrorsNameTheLineAndStopTheRun)
{
    struct Case {
        const char *script;
        int line;
        const char *message;
    };
    const Case cases[] = {
        {"c = New FixtureCounter\nc.Nothing = 1\nPrint 1", 2, "no member named Nothing"},
        {"Print FixtureWords(1)", 1, "no overload of FixtureWords takes these 1 argument(s)"},
        {"x = New NoSuchClass", 1, "no class NoSuchClass is registered"},
        {"Print \"open", 1, "string without its closing quote"},
        {"Print 1 2", 1, "expected the end of the statement but found '2'"},
        {"c = New FixtureCounter\nc.Value = \"text\"", 2, "property Value takes Integer, not a string"},
        {"Print 1\n\n  Print )", 3, "expected a value but found ')'"},
        {"Print 99999999999", 1, "out of range"},
        {"Print 1e999", 1, "number '1e999' out of range"},
        {"Print -1e400", 1, "number '1e400' out of range"},
        {"Print x.Value", 1, "no variable or method named x"},
        {"Print NoSuchMethod(1)", 1, "no method named NoSuchMethod"},
        {"Print \xC3\xA9t\xC3\xA9", 1, "unexpected character '\xC3\xA9'"},
        {"Print \xE9", 1, "unexpected character '\\xE9'"},
        {"Print 2147483647 + 1", 1, "integer overflow in 2147483647 + 1"},
        {"Print -2147483648 \\ -1", 1, "integer overflow in -2147483648 \\ -1"},
        {"Print \"a\xEF\xBB\xBF\"\nPrint 1 \xEF\xBB\xBF", 2, "unexpected character 'U+FEFF'"},
        {"Print \x01", 1, "unexpected character '\\x01'"},
        {"Declare Function Beep Lib \"kernel32\" (f As Integer, d As Integer) As Boolean", 1,
         "this host lends scripts only DeleteObject of gdi32, not Beep of kernel32"},
        {"Declare Function DeleteObject Lib \"gdi32\" (a As Integer, b As Integer) As Boolean", 1, "DeleteObject takes one parameter"},
        {"Declare Function DeleteObject Lib \"gdi32\" (h As Integer)", 1, "expected As and the result's type"},
        {"Print 7 \\ 0", 1, "division by zero in 7 \\ 0"},
        {"Print 7.5 Mod 2", 1, "needs whole numbers"},
        {"Print \"a\" * 2", 1, "'*' needs numbers, not a string"},
        {"For i = 1 To 3\nPrint i", 1, "For without its Next"},
        {"Print 1\nNext", 2, "Next without its For"},
        {"For i = 1 To 2 Step 0\nNext", 1, "Step 0 never ends"},
        {"For i = 1 To 2.5\nNext", 1, "For needs a whole number to end at"},
        {"b = New MemoryBlock(4)\nb.Byte(4) = 1", 2, "offset 4 lies outside the MemoryBlock of 4 bytes"},
        {"b = New MemoryBlock(-1)", 1, "a MemoryBlock of -1 bytes is not made"},
        // The host's functions with a usage take their parameters' very kinds, in parentheses.
        {"b = New MemoryBlock(4.0)", 1, "New MemoryBlock takes its size, a whole number"},
        {"b = New MemoryBlock(&h4)", 1, "New MemoryBlock takes its size, a whole number"},
        {"b = New MemoryBlock", 1, "expected '(' but found the end of the line"},
        {"p = LoadPicture(Nil)", 1, "LoadPicture takes one file name string"},
        {"p = LoadPicture(\"a.png\", 2)", 1, "LoadPicture takes one file name string"},
        {"p = LoadPicture", 1, "expected '(' but found the end of the line"},
        {"p = LoadPicture(\"a.png\")", 1, "this host cannot read picture files"},
        {"w = New Window\nw.Constructor", 2, "no member named Constructor"},
        {"c = New FixtureCounter\nc.Value = 2.5", 2, "property Value takes Integer, not a number"},
        {"Print 1 < \"2\"", 1, "'<' cannot compare an integer with a string"},
        {"Print True < False", 1, "'<' needs numbers, colours or strings, not a Boolean"},
        {"Print 1 < 2 < 3", 1, "expected the end of the statement but found '<'"},
    };
    for (const Case &c : cases) {
        Host host;
        host.load(test::plugin("QRVTestFixture"));
        ScriptRun r = run(host, c.script);
        EXPECT_EQ(r.errorLine, c.line) << c.script;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.script << " gave: " << r.error;
        EXPECT_CLEAN_AUDIT(host);
    }
    // Nothing runs after the failing line, inside a loop too.
    Host host;
    host.load(test::plugin("QRVTestFixture"));
    ScriptRun r = run(host, "Print 1\nPrint NoSuchGlobal\nPrint 3");
    EXPECT_EQ(r.output, "1\n");
    r = run(host, "For i = 1 To 5\nPrint i\nPrint 10 \\ (3 - i)\nNext");
    EXPECT_EQ(r.output, "1\n5\n2\n10\n3\n");
    EXPECT_EQ(r.errorLine, 3);
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Script, ComparisonsGiveTrueOrFalse)
{
    Host host;
    host.load(test::plugin("QRVTestFixture"));
    ScriptRun r = run(host,
                      "Print 1 = 1, 1 = 1.0, 2 <> 2, 1 < 2, 2 <= 2, 3 > 2.5, -1 >= 0, 1 + 1 = 2\n"
                      "Print \"Abc\" = \"aBC\", \"a\" < \"B\", &hFF < &h100, &h10 = &h10\n"
                      "c = New FixtureCounter\n"
                      "d = c\n"
                      "Print c = d, c = New FixtureCounter, c <> Nil, Nil = Nil, True <> False\n"
                      "same = c.Add(2) = 2\n"
                      "Print same\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "True\tTrue\tFalse\tTrue\tTrue\tTrue\tFalse\tTrue\n"
                        "True\tTrue\tTrue\tTrue\n"
                        "True\tFalse\tTrue\tTrue\tTrue\n"
                        "True\n");
    EXPECT_CLEAN_AUDIT(host);
}

TEST(Script, ArithmeticLoopsAndTheHostsOwnMembers)
{
    Host host;
    host.load(test::plugin("QRVTestFixture"));
    ScriptRun r = run(host,
                "Print 1 + 2 * 3, (1 + 2) * 3, 7 \\ 2, -7 \\ 2, -7 Mod 3, 7 / 2, 2 - -3\n"
                "Print -2147483648, 0.5 + 1, Sqrt(16), Round(2.5), Floor(-0.5), Abs(-3), Min(2, 1.5), Max(2, 1.5)\n"
                "Print -2147483648 Mod -1, 7 Mod -2, -2147483647 \\ -1, Min(0 / 0, 1), Min(1, 0 / 0), Max(0 / 0, 1), Max(1, 0 / 0)\n"
                "Print \"a\" + \"b\" + Str(42) + Str(0.25)\n"
                "Print FixtureSingle(0.5), FixtureSingle(1e39), FixtureSingle(-1e300)\n"
                "c = New FixtureCounter\n"
                "c.Value = 10 * 4 + 2\n"
                "Print c.Add(Sqrt(64)), c.Value \\ 10\n"
                "total = 0\n"
                "For i = 1 To 4\n"
                "  For j = i To 1 Step -1\n"
                "    total = total + i * j\n"
                "  Next j\n"
                "Next\n"
                "Print total, i\n"
                "For k = 3 To 1\n"
                "  Print \"never\"\n"
                "Next\n"
                "sqrt = 2\n"
                "loadpicture = 3\n"
                "Print sqrt, loadpicture, Sqrt(16)\n"   // a variable reads before a function of its name
                "b = New MemoryBlock(3)\n"
                "b.Byte(0) = 200\n"
                "b.Byte(2) = 258\n"
                "Print b.Size, b.Byte(0), b.Byte(1), b.Byte(2)\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output,
              "7\t9\t3\t-3\t-1\t3.5\t5\n"
              "-2147483648\t1.5\t4\t3\t-1\t3\t1.5\t2\n"
              "0\t1\t2147483647\tNaN\tNaN\tNaN\tNaN\n"   // a remainder always fits; a NaN wins in either place
              "ab420.25\n"
              "0.5\tINF\t-INF\n"   // beyond a single: an infinity, as the processor converts
              "50\t5\n"
              "65\t5\n"
              "2\t3\t4\n"
              "3\t200\t0\t2\n");
    EXPECT_CLEAN_AUDIT(host);
}

// Expressions nest only so deep, on either side of an assignment: a deeper line is an
// error that names it, never an overflowed stack.
TEST(Script, DeepNestingIsRefusedWithItsLine)
{
    auto nested = [](const std::string &open, const std::string &inner, const std::string &close, int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    const std::string limit = "nests deeper than " + std::to_string(MAX_SCRIPT_NESTING) + " levels";
    struct Case {
        std::string script;
        std::string error;  // empty: runs
    } cases[] = {
        {"Print " + nested("(", "1", ")", MAX_SCRIPT_NESTING - 1), ""},
        {"Print " + nested("(", "1", ")", 20000), limit},
        {"Print " + nested("Abs(", "1", ")", 20000), limit},
        {"Print " + nested("-", "1", "", 20000), limit},
        {"c = New FixtureCounter\nc.Scaled(" + nested("c.Add(", "1", ")", 20000) + ") = 2", limit},
    };
    for (const Case &c : cases) {
        Host host;
        host.load(test::plugin("QRVTestFixture"));
        ScriptRun r = run(host, c.script);
        SCOPED_TRACE(c.script.substr(0, 40));
        if (c.error.empty()) {
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.output, "1\n");
        } else {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            EXPECT_EQ(r.errorLine, c.script[0] == 'c' ? 2 : 1);
        }
        EXPECT_CLEAN_AUDIT(host);
    }
}

// Scripts as editors save them: a UTF-8 byte-order mark before the first line (Notepad),
// and lines ended by LF, CR LF or a lone CR, in any mix; a line's number counts them all.
TEST(Script, ByteOrderMarkAndEveryLineEnd)
{
    Host host;
    host.load(test::plugin("QRVTestFixture"));
    ScriptRun r = run(host, "\xEF\xBB\xBFPrint 1\r\nPrint 2\rPrint 3\nFor i = 1 To 2\r  Print i\r\nNext\r\rPrint Nothing\r\n");
    EXPECT_EQ(r.output, "1\n2\n3\n1\n2\n");
    EXPECT_EQ(r.errorLine, 8) << r.error;
    EXPECT_CLEAN_AUDIT(host);
}

// Loops pair with their Next however deep they nest (found in one pass over the lines).
TEST(Script, DeeplyNestedLoopsPairWithTheirNext)
{
    std::string script;
    const int depth = 2000;
    for (int i = 0; i < depth; ++i)
        script += "For i" + std::to_string(i) + " = 1 To " + (i == depth - 1 ? "3" : "1") + "\n";
    script += "n = n + 1\n";
    for (int i = depth - 1; i >= 0; --i)
        script += "Next i" + std::to_string(i) + "\n";
    Host host;
    host.load(test::plugin("QRVTestFixture"));
    ScriptRun r = run(host, "n = 0\n" + script + "Print n\n");
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, "3\n");
}

// A Print whose text the output does not take fails its line as a failed write, and
// nothing after it runs.
TEST(Script, APrintThatCannotBeWrittenStopsTheRun)
{
    Host host;
    host.load(test::plugin("QRVTestFixture"));
    std::istringstream in("Print 1\nPrint 2\nc = New FixtureCounter\n");
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    try {
        runScript(host, in, out, PictureFiles{});
        ADD_FAILURE() << "the run went on";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.line, 1);
        EXPECT_TRUE(e.writeFailed);
    }
    EXPECT_CLEAN_AUDIT(host);
}

// A script frees the bitmaps MakeHBITMAPQRV hands it with DeleteObject, declared as a program
// of the host language declares it; a handle it was not handed is left alone (False), and
// whatever it did not free is deleted when the run ends.
TEST(Script, DeclaredDeleteObjectFreesTheBitmapsTheScriptWasHanded)
{
    Host host;
    host.load(test::plugin("QRVPicture"));
#if !defined(_WIN32)
    const size_t before = qrvwinLiveBitmaps();
#endif
    {
        ScriptSetup setup;
        setup.variables.emplace_back("pic", makePicture(host, 3, 2, {1, 2, 3, 4, 5, 6}));
        std::istringstream in("Soft Declare Function DeleteObject Lib \"gdi32.dll\" (ByVal hObject As Integer) As Boolean\n"
                              "Declare Sub Free Lib \"GDI32\" Alias \"DeleteObject\" (h As Ptr)\n"
                              "For i = 1 To 50\n"
                              "  h = pic.MakeHBITMAPQRV\n"
                              "  freed = DeleteObject(h)\n"
                              "Next\n"
                              "Print freed, DeleteObject(h), DeleteObject(0), DeleteObject(12345)\n"
                              "kept = pic.MakeHBITMAPQRV\n"
                              "other = pic.MakeHBITMAPQRV\n"
                              "Free(other)\n"
                              "Print DeleteObject(other)\n");
        std::ostringstream out;
        runScript(host, in, out, std::move(setup));
        EXPECT_EQ(out.str(), "True\tFalse\tFalse\tFalse\nFalse\n");
    }
#if !defined(_WIN32)
    EXPECT_EQ(qrvwinLiveBitmaps(), before);  // `kept` too, deleted as the run ended
#endif
    EXPECT_CLEAN_AUDIT(host);
}
