// qrvhost call PLUGIN 'DECLARATION' [ARG...] [-o OUT] [--depth N]
#include "cli/cli.h"
#include "cli/output.h"
#include "host/debug_output.h"
#include "host/ownership.h"
#include "host/pictures.h"
#include "host/png.h"
#include "host/visible.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>

namespace qrv::cli {

namespace {

const char *CALL_USAGE =
    "usage: qrvhost call PLUGIN 'DECLARATION' [ARG...] [-o OUT] [--depth N] [--quiet-debug]\n"
    "\n"
    "Loads PLUGIN and calls the member registered with DECLARATION, character for\n"
    "character. A method of the Picture extension takes the picture it is called on as\n"
    "its first ARG, one of the Graphics extension the picture whose Graphics it is called\n"
    "on; a method of the window extension is called on a new window, one of a registered\n"
    "class on a new instance of it, one of a control on a new control, opened as in a\n"
    "running program. A property of a class or control is read from a new one.\n"
    "\n"
    "Arguments, by the declared type:\n"
    "  integer, single, double   a number (double: also nan, inf, -inf)\n"
    "  color                     &hRRGGBB\n"
    "  boolean                   true or false\n"
    "  picture                   a PNG file, read as a 32-bit picture (fourth byte 0),\n"
    "                            or at depth N (1, 2, 4, 8, 24) with --depth; nil\n"
    "  string                    its text, or @FILE for the bytes of FILE\n"
    "  memoryblock               @FILE: a block holding the bytes of FILE; nil\n"
    "  any other class           nil\n"
    "A byref parameter takes its starting value the same way; after the call each byref\n"
    "variable is printed as NAME = VALUE on a line of its own.\n"
    "\n"
    "A picture result is written to OUT as an 8-bit RGB PNG file, a string result to OUT\n"
    "byte for byte; without -o, and for every other result, it is printed on one line\n"
    "(a picture as WIDTHxHEIGHT, nil as nil, the empty string as nothing). A nil picture\n"
    "with -o writes nothing and leaves OUT as it was. OUT is replaced whole or not at all;\n"
    "a symbolic link is written through, a device or FIFO written directly.\n"
    "\n"
    "What the member sends to the debugger (DebugMessageQRV) goes to standard error, one\n"
    "line each, after 'debug: '; --quiet-debug leaves it out.\n"
    "\n"
    "exit status: 0 done, 1 the plug-in broke the host's contract or gave a nil picture\n"
    "for -o, or the output could not be written, 2 bad usage or input\n";

struct CallLine {
    std::string plugin, declaration, output;
    bool hasOutput = false;
    bool quietDebug = false;
    int32_t depth = 32;
    std::vector<std::string> values;
};

CallLine parseCallLine(const Arguments &args)
{
    CallLine line;
    std::vector<std::string> positional;
    bool depthSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "-o") {
            line.output = optionValue(args, i, line.hasOutput, "a file name");
        } else if (a == "--quiet-debug") {
            line.quietDebug = true;
        } else if (a == "--depth") {
            const std::string &d = optionValue(args, i, depthSeen, "1, 2, 4, 8, 24 or 32");
            if (d == "1" || d == "2" || d == "4" || d == "8" || d == "24" || d == "32")
                line.depth = std::atoi(d.c_str());
            else
                throw UsageError{"--depth needs 1, 2, 4, 8, 24 or 32, not '" + d + "'"};
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() < 2)
        throw UsageError{"call needs a PLUGIN and a DECLARATION"};
    line.plugin = positional[0];
    line.declaration = positional[1];
    line.values.assign(positional.begin() + 2, positional.end());
    return line;
}

// The member with exactly this declaration: a global first, then the methods of each
// class, control and extension in registration order, then their properties and events.
const Member *findDeclaration(const Plugin &plugin, const std::string &declaration)
{
    for (const Registration &r : plugin.order)
        if (r.global && r.global->declaration == declaration)
            return r.global;
    for (Member::Kind kind : {Member::Method, Member::Property, Member::Event})
        for (const Registration &r : plugin.order)
            if (r.record)
                for (const Member &m : r.record->members)
                    if (m.kind == kind && m.declaration == declaration)
                        return &m;
    return nullptr;
}

void refuse(const std::string &what, const std::string &text, const std::string &type)
{
    throw inputError(what + ": '" + text + "' is not " + type);
}

int32_t parseInteger(const std::string &what, const std::string &text)
{
    int32_t v = 0;
    const char *end = text.data() + text.size();
    auto r = std::from_chars(text.data() + (!text.empty() && text[0] == '+'), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end)
        refuse(what, text, "an integer (-2147483648 to 2147483647)");
    return v;
}

double parseReal(const std::string &what, const std::string &text)
{
    double v = 0;
    if (!parseNumber(text, v))
        refuse(what, text, "a number (a double at most 1.7976931348623157e308; nan, inf, -inf)");
    return v;
}

// A single: a number within its range (beyond it, the conversion would be undefined).
float parseSingle(const std::string &what, const std::string &text)
{
    double v = parseReal(what, text);
    if (std::isfinite(v) && std::fabs(v) > double(std::numeric_limits<float>::max()))
        refuse(what, text, "a single (at most 3.4028234663852886e38; nan, inf, -inf)");
    return static_cast<float>(v);
}

uint32_t parseColour(const std::string &what, const std::string &text)
{
    if (text.size() < 3 || text.size() > 10 || text[0] != '&' || (text[1] != 'h' && text[1] != 'H'))
        refuse(what, text, "a colour (&hRRGGBB)");
    uint32_t v = 0;
    const char *end = text.data() + text.size();
    auto r = std::from_chars(text.data() + 2, end, v, 16);
    if (r.ec != std::errc() || r.ptr != end)
        refuse(what, text, "a colour (&hRRGGBB)");
    return v;
}

bool parseBoolean(const std::string &what, const std::string &text)
{
    if (equalsIgnoringCase(text, "true"))
        return true;
    if (equalsIgnoringCase(text, "false"))
        return false;
    refuse(what, text, "true or false");
    return false;
}

// Converts the command-line arguments into call values; the objects made for them are
// kept in `held` for the length of the call.
class Converter {
public:
    Converter(Host &host, int32_t depth) : host_(host), depth_(depth) {}

    Value convert(const std::string &what, const TypeName &type, const std::string &text)
    {
        if (type.array)
            throw inputError(what + ": arrays cannot be given on the command line");
        switch (type.passing) {
        case Passing::Integer:
            return Value::integer(parseInteger(what, text));
        case Passing::Double:
            return Value::real64(parseReal(what, text));
        case Passing::Single:
            return Value::single(parseSingle(what, text));
        case Passing::Color:
            return Value::color(parseColour(what, text));
        case Passing::Boolean:
            return Value::boolean(parseBoolean(what, text));
        case Passing::Reference:
            return object(what, type, text);
        case Passing::None:
            break;
        }
        throw inputError(what + ": no value of type " + type.name);
    }

    Value picture(const std::string &what, const std::string &text)
    {
        if (text == "nil")
            return Value::nil();
        std::string error;
        Ref p = loadPng(host_, text, depth_, error);
        if (!p)
            throw inputError(what + ": " + error);
        return keep(std::move(p));
    }

private:
    Value object(const std::string &what, const TypeName &type, const std::string &text)
    {
        if (equalsIgnoringCase(type.name, "picture"))
            return picture(what, text);
        if (equalsIgnoringCase(type.name, "string")) {
            std::string bytes = !text.empty() && text[0] == '@' ? readInputFile(text.substr(1), what + ": ") : text;
            return keep(host_.newString(bytes));
        }
        if (text == "nil")
            return Value::nil();
        if (equalsIgnoringCase(type.name, "memoryblock")) {
            if (text.empty() || text[0] != '@')
                refuse(what, text, "@FILE or nil");
            std::string bytes = readInputFile(text.substr(1), what + ": ");
            Ref block = host_.newMemoryBlock(static_cast<int32_t>(bytes.size()));
            if (!bytes.empty())
                std::copy(bytes.begin(), bytes.end(), host_.memoryBlockData(block.get()));
            return keep(std::move(block));
        }
        refuse(what, text, "nil (a " + type.name + " cannot be given on the command line)");
        return Value::nil();
    }

    Value keep(Ref r)
    {
        Value v = Value::object(r);
        held_.push_back(std::move(r));
        return v;
    }

    Host &host_;
    int32_t depth_;
    std::vector<Ref> held_;
};

std::string formatReal(double v)
{
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string formatColour(uint32_t v)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, v > 0xFFFFFF ? "&h%08X" : "&h%06X", v);
    return buffer;
}

// What a result that is not written to a file prints.
std::string describeResult(Host &host, const TypeName &type, const Result &r)
{
    switch (type.passing) {
    case Passing::Integer:
        return std::to_string(r.integer());
    case Passing::Double:
    case Passing::Single:
        return formatReal(r.real());
    case Passing::Color:
        return formatColour(r.word());
    case Passing::Boolean:
        return r.boolean() ? "true" : "false";
    case Passing::None:
        return "";
    case Passing::Reference:
        break;
    }
    void *o = r.get();
    if (equalsIgnoringCase(type.name, "string"))
        return host.stringBytes(o);
    if (!o)
        return "nil";
    switch (host.kindOf(o)) {
    case ObjectKind::Picture: {
        PictureState s = pictureState(host, o);
        return std::to_string(s.width) + "x" + std::to_string(s.height);
    }
    case ObjectKind::MemoryBlock:
        return "memoryblock of " + std::to_string(host.memoryBlockSize(o)) + " bytes";
    case ObjectKind::Instance:
        return host.info(o) && host.info(o)->record ? host.info(o)->record->name : "instance";
    default:
        return describeKind(host.kindOf(o));
    }
}

// The variable behind a byref parameter, holding the value given on the command line;
// an object in it holds a reference of its own, which the member may replace.
std::unique_ptr<Variable> startingValue(Host &host, const TypeName &type, const Value &given)
{
    auto v = std::make_unique<Variable>();
    switch (type.passing) {
    case Passing::Double: v->setReal(given.real); break;
    case Passing::Single: {
        float f = static_cast<float>(given.real);
        std::memcpy(v->storage, &f, 4);
        break;
    }
    case Passing::Reference:
        if (void *o = given.asObject()) {
            host.retain(o);
            v->setObject(o);
        }
        break;
    default: v->setInteger(given.asInteger()); break;
    }
    return v;
}

// A byref variable after the call, as its type prints; an object in it is dropped here.
std::string byrefValue(Host &host, const TypeName &type, Variable &v)
{
    Result r;
    switch (type.passing) {
    case Passing::Double: r.value = Value::real64(v.real()); break;
    case Passing::Single: {
        float f;
        std::memcpy(&f, v.storage, 4);
        r.value = Value::real64(f);
        break;
    }
    case Passing::Reference:
        r.object = Ref(v.object());   // takes over the variable's reference
        v.setObject(nullptr);
        break;
    default: r.value.word = static_cast<uint32_t>(v.integer()); break;
    }
    std::string text = describeResult(host, type, r);
    return equalsIgnoringCase(type.name, "string") && !r.get() ? "" : text;
}

}

int callCommand(const Arguments &args, std::ostream &out)
{
    if (wantsHelp(args)) {
        out << CALL_USAGE;
        return 0;
    }
    CallLine line = parseCallLine(args);
    Host host;
    Plugin &plugin = host.load(line.plugin);
    const Member *member = findDeclaration(plugin, line.declaration);
    if (!member)
        throw inputError(visible(line.plugin) + " registers no member '" + visible(line.declaration) + "'");
    const Signature &sig = member->signature;
    const TypeName &result = sig.result;
    bool pictureResult = equalsIgnoringCase(result.name, "picture") && !result.array;
    bool stringResult = equalsIgnoringCase(result.name, "string") && !result.array;
    if (line.hasOutput && !pictureResult && !stringResult)
        throw UsageError{"-o needs a member with a picture or string result"};

    bool nilPicture = false;
    {
        Converter converter(host, line.depth);
        size_t first = 0;
        Ref self;
        Value selfValue = Value::nil();
        const Record *owner = member->owner;
        if (member->kind == Member::Event)
            throw UsageError{"'" + visible(line.declaration) + "' is an event of " + owner->name +
                             ": the plug-in raises it, and nothing calls it"};
        bool onPicture = owner && owner->kind == Record::Extension &&
                         (equalsIgnoringCase(owner->name, "picture") || equalsIgnoringCase(owner->name, "graphics"));
        if (onPicture) {
            // A Graphics method is called on the Graphics of the picture given.
            if (line.values.empty())
                throw UsageError{"'" + visible(line.declaration) + "' needs the picture " +
                                 (equalsIgnoringCase(owner->name, "picture") ? "it is called on" : "whose Graphics it is called on") +
                                 " as its first argument"};
            selfValue = converter.picture("the picture called on", line.values[0]);
            if (equalsIgnoringCase(owner->name, "graphics")) {
                auto graphicsOf = reinterpret_cast<void *(*)(void *)>(Host::resolve("pluginPictureGraphicsGetter"));
                selfValue = Value::object(graphicsOf(selfValue.asObject()));
            }
            first = 1;
        } else if (owner && owner->kind == Record::Extension && equalsIgnoringCase(owner->name, "window")) {
            self = host.newWindow();
            selfValue = Value::object(self);
        } else if (owner && owner->kind == Record::Control) {
            self = host.newControl(owner->name);
            host.openControl(self.get());
            selfValue = Value::object(self);
        } else if (owner && owner->kind == Record::Class) {
            self = host.newInstance(*owner);
            if (!self)
                throw UsageError{"no new " + owner->name + " to call '" + visible(line.declaration) + "' on"};
            selfValue = Value::object(self);
        } else if (owner) {
            throw UsageError{"members of the host's " + owner->name + " class cannot be called: qrvhost makes no " +
                             owner->name + " object, neither here nor in a script"};
        }
        if (member->kind == Member::Property && line.values.size() > first)
            throw UsageError{"'" + visible(line.declaration) + "' is a property, read from a new " + owner->name +
                             "; to assign it, use a script (qrvhost run)"};
        if (line.values.size() - first != sig.parameters.size())
            throw UsageError{"'" + visible(line.declaration) + "' takes " + std::to_string(sig.parameters.size()) +
                             " argument(s), " + std::to_string(line.values.size() - first) + " given" +
                             (first ? " after the picture" : "")};
        std::vector<Value> values;
        std::vector<std::unique_ptr<Variable>> variables(sig.parameters.size());
        for (size_t i = 0; i < sig.parameters.size(); ++i) {
            const Parameter &p = sig.parameters[i];
            Value v = converter.convert("argument " + p.name, p.type, line.values[first + i]);
            if (p.byref) {
                variables[i] = startingValue(host, p.type, v);
                v = Value::byref(*variables[i]);
            }
            values.push_back(v);
        }

        Result r;
        {
            std::unique_ptr<DebugOutputWatch> debug;
            if (!line.quietDebug)
                debug = std::make_unique<DebugOutputWatch>(showDebugMessage);
            r = member->kind == Member::Property ? host.getProperty(selfValue.asObject(), member->property->name)
                                                 : host.call(*member, selfValue.asObject(), values);
        }
        nilPicture = line.hasOutput && pictureResult && !r.get();
        if (line.hasOutput && pictureResult && r.get()) {
            savePicture(host, r.get(), line.output);
        } else if (line.hasOutput && stringResult) {
            writeOutput(line.output, host.stringBytes(r.get()));
        } else if (!line.hasOutput && result.passing != Passing::None) {
            std::string text = describeResult(host, result, r);
            if (!text.empty() || !stringResult)
                out << text << '\n';
            // A GDI object handed to the caller is the caller's to delete, once told.
            if (handsOverGdiObject(*member))
                deleteHandedOver(r.word());
        }
        // What the member left in its byref variables, one "name = value" line each.
        for (size_t i = 0; i < sig.parameters.size(); ++i)
            if (variables[i])
                out << sig.parameters[i].name << " = " << byrefValue(host, sig.parameters[i].type, *variables[i]) << '\n';
    }
    // Everything made for the call is gone now: what the plug-in broke, left locked or
    // kept alive is reported, and the run counts as failed.
    std::vector<std::string> problems = host.auditProblems();
    for (const std::string &p : problems)
        std::cerr << "qrvhost: " << visible(line.plugin) << ": " << visible(p) << '\n';
    // A picture that did not come is no success: the file named for it is left as it was.
    if (nilPicture)
        std::cerr << "qrvhost: '" << visible(line.declaration) << "' gave nil; nothing was written to " << visible(line.output) << '\n';
    bool hostFailed = tellEntryFailures(host);
    return problems.empty() && !nilPicture && !hostFailed ? 0 : 1;
}

int callCommand(const Arguments &args) { return callCommand(args, std::cout); }

}
