// Scripts of the host language's own shape, one statement a line, to drive any member of
// any loaded plug-in:
//
//   p = LoadPicture("in.png")          ' a variable from a picture file
//   f = New PictureMatrixQRV           ' an instance of a registered class
//   f.SourcePicture = p                ' a property
//   f.Matrix(2, 2) = 1                 ' the assignment form of a method with a setter
//   ok = f.Run                         ' a method without arguments
//   Print ok, f.DestinationPicture     ' True 640x480
//   SavePicture f.DestinationPicture, "out.png"
//   half = p.ScaleQRV(p.Width \ 2, p.Height \ 2, True)
//   b = New MemoryBlock(256)
//   For i = 0 To 255                   ' loops run to their Next
//     b.Byte(i) = 255 - i
//   Next
//
//   Declare Function DeleteObject Lib "gdi32" (hObject As Integer) As Boolean
//   Print DeleteObject(p.MakeHBITMAPQRV)  ' frees a bitmap a member handed the script
//
// Lines end at LF, CR LF or a lone CR; a UTF-8 byte-order mark before the first is skipped.
// Names match without regard to letter case; overloads are chosen by the number and
// kinds of the arguments; byref arguments are variables.
//
// Numbers: + - * on integers stay integers (a result beyond 32 bits is an error), / gives a
// double, \ and Mod are integer division and its remainder; + joins strings; = <> < > <=
// >= compare numbers, colours and strings (letter case aside), and with = and <> also
// Booleans and objects, giving True or False. Besides the plug-ins' members the host
// offers Sqrt, Round, Floor, Abs, Min, Max (NaN when either number is NaN) and Str; the
// Width, Height and Graphics of a picture; New MemoryBlock(size) with its Size and its
// Byte(offset), which can be assigned; New Window, a window of the host's with a native
// window (hidden); and New CONTROL for a registered control, made and opened as on a
// window of a running program.
#pragma once

#include "host/host.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qrv {

struct ScriptError : std::runtime_error {
    ScriptError(int line, const std::string &message, bool writeFailed = false)
        : std::runtime_error("line " + std::to_string(line) + ": " + message), line(line), writeFailed(writeFailed) {}
    int line;
    bool writeFailed;  // the line failed writing output (a WriteFailure), not through the script's fault
};

// How scripts read and write picture files; the command line gives PNG through libpng.
struct PictureFiles {
    std::function<Ref(Host &, const std::string &path)> load;   // throws on failure
    std::function<void(Host &, void *picture, const std::string &path)> save;
};

// A function the script's host offers beside the plug-ins' members: a global method, a
// member of a host class ("Picture", "MemoryBlock", ...), or what `New CLASS` calls, the
// class's "Constructor"; declared in the host language ("Swatches(p as PaletteQRV) as
// Picture"). An object result carries one reference for the script; a failure throws
// HostError.
struct ScriptFunction {
    std::string owner;          // "" for a global method
    std::string declaration;
    std::function<Result(Host &, void *self, const std::vector<Value> &args)> call;
    // The assignment form ("b.Byte(3) = 7"), or empty when there is none.
    std::function<void(Host &, void *self, const std::vector<Value> &args, const Value &value)> assign = nullptr;
    // When set, the function takes its arguments in parentheses, each of its parameter's
    // very kind (a string for a string, not Nil; an integer for an integer, not a colour
    // or a double), and a call that does not fit is refused with this text.
    std::string usage = "";
};

// The host's own functions, which every script has: LoadPicture (through `files`); Sqrt,
// Round, Floor, Abs, Min, Max, Str; Width, Height and Graphics of a picture; New
// MemoryBlock(size) with its Size and Byte; New Window.
std::vector<ScriptFunction> hostScriptFunctions(const PictureFiles &files);

// Expressions nest (calls within calls, parentheses, signs) at most this deep; a deeper
// line is refused with an error instead of exhausting the stack.
inline constexpr int MAX_SCRIPT_NESTING = 100;

struct ScriptSetup {
    PictureFiles files;
    std::vector<ScriptFunction> functions;               // beside the host's own
    std::vector<std::pair<std::string, Ref>> variables;  // set before the first line (a host string as a string)
    uint64_t statementLimit = 0;                         // statements run at most; 0: no limit
};

// Runs the script; output of Print goes to `out`. Throws ScriptError naming the line at the
// first statement that fails; nothing after it runs. A Print that `out` does not take in
// fails its line as a failed write.
void runScript(Host &host, std::istream &script, std::ostream &out, ScriptSetup setup);
void runScript(Host &host, std::istream &script, std::ostream &out, const PictureFiles &files);

}
