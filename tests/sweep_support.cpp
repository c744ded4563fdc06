/*
 * Calls a plug-in's members through the host and reports what it finds as lines of text. Two
 * sweeps share the walk in forEachMember: Sweep passes empty arguments and compares each answer
 * with an expected one, while CallSweep passes ordinary and then hostile values, ignores the
 * answers and compares what is held before and after. In both, a standard exception thrown by a
 * call becomes a failure line and the sweep goes on. Both keep references to the host and the
 * options, which must outlive them. The text helpers at the end filter and count the failure
 * lines.
 */
#include "tests/sweep_support.h"

#include "platform/win32.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace qrv::test {

// The byref arguments refer to the objects in `variables`, so the caller must keep that vector
// until the call is over. Holding them by unique_ptr keeps their addresses fixed while the vector
// grows.
std::vector<Value> emptyArguments(const Signature &signature, std::vector<std::unique_ptr<Variable>> &variables)
{
    std::vector<Value> args;
    for (const Parameter &p : signature.parameters) {
        if (p.byref) {
            variables.push_back(std::make_unique<Variable>());
            args.push_back(Value::byref(*variables.back()));
        } else {
            args.push_back(emptyAnswer(p.type.passing));  // arrays pass as nil references
        }
    }
    return args;
}

// Used in two roles: as the argument or assigned value of the empty sweep, and as the answer
// expected from a member for which the options name no other.
Value emptyAnswer(Passing passing)
{
    switch (passing) {
    case Passing::Integer: return Value::integer(0);
    case Passing::Color: return Value::color(0);
    case Passing::Boolean: return Value::boolean(false);
    case Passing::Single: return Value::single(0.0f);
    case Passing::Double: return Value::real64(0.0);
    case Passing::Reference: return Value::nil();
    case Passing::None: break;
    }
    return Value{};
}

// Integers and colours are compared as raw words, booleans by truth value, and references by
// identity, so two strings with equal text are still different answers.
bool sameAnswer(Passing passing, const Value &expected, const Result &got)
{
    switch (passing) {
    case Passing::None: return true;
    case Passing::Integer:
    case Passing::Color: return got.value.word == expected.word;
    case Passing::Boolean: return got.boolean() == expected.asBoolean();
    case Passing::Single: {
        // Both sides are narrowed to float first, so that an expected 0.1 held as a double matches
        // a single's 0.1. After that 0 and -0 count as different, though == calls them equal, and
        // two NaNs count as the same, though == does not.
        float a = static_cast<float>(expected.real), b = static_cast<float>(got.real());
        return a == b ? std::signbit(a) == std::signbit(b) : (std::isnan(a) && std::isnan(b));
    }
    case Passing::Double: {
        double a = expected.real, b = got.real();
        return a == b ? std::signbit(a) == std::signbit(b) : (std::isnan(a) && std::isnan(b));
    }
    case Passing::Reference: return got.get() == expected.asObject();
    }
    return false;
}

std::string describeAnswer(Passing passing, const Value &value)
{
    std::ostringstream s;
    switch (passing) {
    case Passing::None: s << "nothing"; break;
    case Passing::Integer: s << value.asInteger(); break;
    case Passing::Color: s << "&h" << std::hex << value.word; break;
    case Passing::Boolean: s << (value.asBoolean() ? "true" : "false"); break;
    case Passing::Single:
    case Passing::Double: s << value.real; break;
    case Passing::Reference:
        if (value.asObject())
            s << "object " << value.asObject();
        else
            s << "nil";
        break;
    }
    return s.str();
}

namespace {

// Every member of `plugin` in registration order.
template <class F>
void forEachMember(const Plugin &plugin, F f)
{
    // A record is visited where it was registered, with its members in their own order; a global
    // is visited by itself.
    for (const Registration &r : plugin.order) {
        if (r.global)
            f(*r.global);
        else
            for (const Member &m : r.record->members)
                f(m);
    }
}

class Sweep {
public:
    Sweep(Host &host, const SweepOptions &options) : host_(host), options_(options) {}

    // Runs one member and then compares the host's live objects and violations with the figures
    // taken before. These checks also follow a call that threw, so one member can add several
    // failures.
    void member(const Member &m)
    {
        if (m.kind == Member::Event || skipped(m))
            return;
        size_t liveBefore = host_.liveObjects();
        size_t violationsBefore = host_.violations().size();
        try {
            // `self` belongs to the try block, so it is dropped before the live objects are
            // counted below. Declared outside, it would itself be counted as a leak.
            Ref self = makeSelf(m);
            if (m.kind == Member::Property)
                property(m, self.get());
            else
                method(m, self.get());
        } catch (const std::exception &e) {
            fail(m, std::string("could not be called: ") + e.what());
        }
        // The counts are unsigned, so they are cast before subtracting: 5 before and 4 after reads
        // as "left -1", not as a huge number.
        if (host_.liveObjects() != liveBefore)
            fail(m, "left " + std::to_string(static_cast<long>(host_.liveObjects()) - static_cast<long>(liveBefore)) +
                        " object(s) alive");
        const auto &violations = host_.violations();
        // Starting at the old size leaves out what earlier members caused, so a violation is
        // reported under the member that made it.
        for (size_t i = violationsBefore; i < violations.size(); ++i)
            fail(m, "host rule broken: " + violations[i]);
    }

    SweepResult result;

private:
    static std::string ownerName(const Member &m) { return m.owner ? m.owner->name : std::string(); }

    // Both the owner and the whole declaration must match exactly, case and spacing included. A
    // global has no owner and is listed with an empty owner name.
    bool skipped(const Member &m) const
    {
        for (auto &s : options_.skip)
            if (s.first == ownerName(m) && s.second == m.declaration)
                return true;
        return false;
    }

    // The first matching entry wins. The pointer goes into the options' own list, so it is good
    // only while that list is unchanged.
    const SweepAnswer *answerFor(const Member &m) const
    {
        for (auto &a : options_.answers)
            if (a.owner == ownerName(m) && a.declaration == m.declaration)
                return &a;
        return nullptr;
    }

    Ref makeSelf(const Member &m)
    {
        if (!m.owner)
            return Ref();
        // A maker in the options goes before the defaults for each kind of owner, extensions too.
        // Without one, an extension's methods are called on nil.
        if (options_.self)
            return options_.self(host_, *m.owner);
        switch (m.owner->kind) {
        case Record::Class: {
            Ref self = host_.newInstance(m.owner->name);
            if (!self)
                throw HostError("no instance of " + m.owner->name);
            return self;
        }
        case Record::Extension: return Ref();
        case Record::Control: {
            Ref self = host_.newControl(m.owner->name);
            if (!self)
                throw HostError("no control " + m.owner->name);
            return self;
        }
        }
        return Ref();
    }

    void fail(const Member &m, const std::string &what)
    {
        std::string owner = ownerName(m);
        result.failures.push_back((owner.empty() ? std::string() : owner + ".") + "\"" + m.declaration + "\": " + what);
    }

    // Compares one answer with the options' entry for the member, or with the empty answer when
    // there is none. `how` names the step in the failure text; `assigned` says that an empty value
    // has just been written.
    void check(const Member &m, const Result &got, const char *how, bool assigned = false)
    {
        ++result.calls;
        Passing passing = m.signature.result.passing;
        const SweepAnswer *expected = answerFor(m);
        // A starting value describes the member before anything was assigned. Once the empty value
        // has been written, that is what should be read back, so the entry is dropped.
        if (expected && expected->startingValue && assigned)
            expected = nullptr;
        if (expected && expected->anyObject) {
            // The entry asks for some object without saying which, so only nil fails and the
            // identity is not compared.
            if (!got.get())
                fail(m, std::string(how) + " gave nil, expected an object");
            return;
        }
        Value want = expected ? expected->answer : emptyAnswer(passing);
        if (!sameAnswer(passing, want, got))
            fail(m, std::string(how) + " gave " + describeAnswer(passing, got.value) + ", expected " +
                        describeAnswer(passing, want));
    }

    // A byref variable that started empty stays empty; whatever a member put there is
    // given back so that the leak check names only the member's own faults.
    void checkVariables(const Member &m, const std::vector<std::unique_ptr<Variable>> &variables)
    {
        // `variables` has an entry for byref parameters only, so v moves on at those alone: with
        // a, byref b, c, byref d, entry 0 is b and entry 1 is d.
        size_t v = 0;
        for (const Parameter &p : m.signature.parameters) {
            if (!p.byref)
                continue;
            const Variable &var = *variables[v++];
            static const unsigned char zero[sizeof var.storage] = {};
            // Compares the raw storage, so a change anywhere in it is noticed whatever type the
            // parameter has.
            if (std::memcmp(var.storage, zero, sizeof zero) == 0)
                continue;
            fail(m, "changed the empty byref variable " + p.name);
            // The pointer came from the member and may be anything, so it is released only when
            // the host knows it as a live object.
            if (p.type.passing == Passing::Reference && host_.isLive(var.object()))
                host_.release(var.object());
        }
    }

    void method(const Member &m, void *self)
    {
        std::vector<std::unique_ptr<Variable>> variables;
        auto args = emptyArguments(m.signature, variables);
        Result got = host_.call(m, self, args);
        check(m, got, "the call");
        checkVariables(m, variables);
        // The answer was needed by check() above and is let go here, so that the setter doesn't
        // run while the sweep still holds it.
        got.object.reset();
        if (m.kind == Member::Method && m.setter) {
            // The setter gets variables of its own. With the first call's, something left there by
            // the getter would be reported a second time as the setter's doing.
            std::vector<std::unique_ptr<Variable>> setterVariables;
            auto setterArgs = emptyArguments(m.signature, setterVariables);
            host_.callSetter(m, self, setterArgs, emptyAnswer(m.signature.result.passing));
            ++result.calls;
            checkVariables(m, setterVariables);
        }
    }

    void property(const Member &m, void *self)
    {
        // A thrown error is caught in member() and becomes a "could not be called" line. A
        // property of an extension ends here unless the options supply an object.
        if (!self)
            throw HostError("a property needs an object");
        const std::string name = m.property->name;
        // Reads first, while the object is as it was made, since a starting value can be checked
        // only before the setter has run.
        check(m, host_.getProperty(self, name), "reading");
        if (m.property->setter) {
            host_.setProperty(self, name, emptyAnswer(m.signature.result.passing));
            ++result.calls;
            check(m, host_.getProperty(self, name), "reading after assigning the empty value", true);
        }
    }

    Host &host_;
    const SweepOptions &options_;
};

}

SweepResult sweepEmptyArguments(Host &host, const Plugin &plugin, const SweepOptions &options)
{
    Sweep sweep(host, options);
    forEachMember(plugin, [&](const Member &m) { sweep.member(m); });
    return sweep.result;
}

std::string sweepText(const SweepResult &result)
{
    std::string text;
    for (auto &f : result.failures)
        text += f + "\n";
    return text;
}

// Leaves out events, as both sweeps do, but still counts members that a sweep's skip list would
// pass over.
size_t callableMembers(const Host &host)
{
    size_t callable = 0;
    for (const Member *m : host.allMembers())
        callable += m->kind != Member::Event;
    return callable;
}

}

// ---- Sweeps with ordinary and hostile values ------------------------------------------

#include "host/pictures.h"
#include "platform/win32.h"

#if !defined(_WIN32)
#include "winapi/testing.h"
#endif

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>

namespace qrv::test {

namespace {

// Changes only A to Z, whatever the locale, and leaves bytes from 80 up as they are.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// A picture whose pixels differ from each other and in every channel, so that a member
// that reads them has something to work on.
Ref patternedPicture(Host &host, int32_t width, int32_t height, int32_t depth)
{
    std::vector<uint32_t> words(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The mask clears the top byte, so the first words are 102030, 1B2533 and 262A36: each step
    // adds 0B to red, 05 to green and 03 to blue until a carry comes in.
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i * 0x0B0503u + 0x102030u) & 0x00FFFFFFu;
    return makePicture(host, width, height, words, depth);
}

// A patterned picture kept by the host as a 32-bit DIB with bit-field masks (40-byte
// header, masks behind it), which operations must not read in place; cut to `keep` bytes
// when that is not 0 (44: the block ends inside the masks).
Ref bitFieldPicture(Host &host, int32_t width, int32_t height, size_t keep = 0)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_BITFIELDS;
    const uint32_t masks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
    // Header, three masks, then 4 bytes a pixel; rows of 32-bit pixels are already multiples of 4
    // and need no padding. A 9 x 7 picture takes 40 + 12 + 252 = 304 bytes.
    std::vector<uint8_t> dib(sizeof h + sizeof masks + size_t(width) * size_t(height) * 4);
    std::memcpy(dib.data(), &h, sizeof h);
    std::memcpy(dib.data() + sizeof h, masks, sizeof masks);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        uint32_t w = static_cast<uint32_t>(i * 0x0B0503u + 0x102030u) & 0x00FFFFFFu;
        std::memcpy(dib.data() + sizeof h + sizeof masks + 4 * i, &w, 4);
    }
    // The header still promises the full size after the cut. With 44 bytes only the first of the
    // three masks is left and no pixel at all.
    if (keep)
        dib.resize(keep);
    return makeDibPicture(host, dib);
}

Ref graphicsOfNewPicture(Host &host, Holder &holder)
{
    // The holder keeps the picture, since the caller gets only the graphics and could not keep the
    // picture alive itself.
    void *picture = holder.keep(patternedPicture(host, 8, 6, 32));
    using Getter = void *(*)(void *);
    auto getter = reinterpret_cast<Getter>(Host::resolve("pluginPictureGraphicsGetter"));
    void *graphics = getter ? getter(picture) : nullptr;
    // The graphics is retained before it goes into the Ref. Without a getter, or when the getter
    // gives nil, there is nothing to retain and the Ref is empty.
    if (graphics)
        host.retain(graphics);
    return Ref(graphics);
}

bool isClassName(const Host &host, const std::string &name)
{
    const Record *r = host.findRecord(name);
    return r && r->kind == Record::Class;
}

// Some other registered class than `name`, for a wrong-class argument; "" when none.
std::string otherClass(const Host &host, const std::string &name)
{
    // Takes the first match in plug-in and record order, so the same set of loaded plug-ins gives
    // the same wrong class on each run.
    for (auto &p : host.plugins())
        for (auto &r : p->records)
            if (r->kind == Record::Class && !equalsIgnoringCase(r->name, name))
                return r->name;
    return "";
}

TrialValue plain(std::string label, Value v)
{
    return {std::move(label), [v](Host &, Holder &) { return v; }};
}

// Stores how to make the object, not the object. It is made anew for each trial and kept by that
// trial's holder, so it comes and goes between the two counts taken around the call.
TrialValue objectValue(std::string label, std::function<Ref(Host &)> make)
{
    return {std::move(label), [make](Host &host, Holder &holder) { return Value::object(holder.keep(make(host))); }};
}

// Lists edge values for one type of argument. The values for `full` are added only on request
// because of their size.
std::vector<TrialValue> hostileByValue(const Host &host, const TypeName &type, bool full)
{
    std::vector<TrialValue> v;
    if (type.array) {
        v.push_back(plain("nil", Value::nil()));
        v.push_back(objectValue("a MemoryBlock", [](Host &h) { return h.newMemoryBlock(8); }));
        return v;
    }
    switch (type.passing) {
    case Passing::Integer:
        // Beside zero, its neighbours and the ends of the 32-bit range, these lie on both sides of
        // the 16-bit limits: 32767 and 32768 signed, 65535 and 65536 unsigned.
        for (int64_t i : {0LL, -1LL, 1LL, static_cast<long long>(INT_MIN), static_cast<long long>(INT_MAX),
                          32767LL, 32768LL, 65535LL, 65536LL})
            v.push_back(plain(std::to_string(i), Value::integer(static_cast<int32_t>(i))));
        return v;
    case Passing::Double: {
        const double inf = std::numeric_limits<double>::infinity();
        // 1e308 is finite, but doubling it overflows to infinity, so arithmetic inside a member is
        // tried as well as its handling of infinity passed in.
        const std::pair<const char *, double> values[] = {
            {"0", 0.0}, {"-0", -0.0}, {"NaN", std::numeric_limits<double>::quiet_NaN()}, {"+inf", inf},
            {"-inf", -inf}, {"1e308", 1e308}, {"-1e308", -1e308},
            {"smallest subnormal", std::numeric_limits<double>::denorm_min()}};
        for (auto &[label, d] : values)
            v.push_back(plain(label, Value::real64(d)));
        return v;
    }
    case Passing::Single: {
        const float inf = std::numeric_limits<float>::infinity();
        const std::pair<const char *, float> values[] = {
            {"0", 0.0f}, {"-0", -0.0f}, {"NaN", std::numeric_limits<float>::quiet_NaN()}, {"+inf", inf},
            {"-inf", -inf}, {"3e38", 3e38f}, {"-3e38", -3e38f},
            {"smallest subnormal", std::numeric_limits<float>::denorm_min()}};
        for (auto &[label, f] : values)
            v.push_back(plain(label, Value::single(f)));
        return v;
    }
    case Passing::Color:
        for (uint32_t c : {0u, 0xFFFFFFFFu, 0xFF000000u}) {
            char label[16];
            std::snprintf(label, sizeof label, "&h%08X", c);
            v.push_back(plain(label, Value::color(c)));
        }
        return v;
    case Passing::Boolean:
        v.push_back(plain("false", Value::boolean(false)));
        // The low byte of &h100 is 0, so code that tests the whole word takes this false for true.
        v.push_back(plain("word &h100 (false)", Value::booleanWord(0x100)));
        v.push_back(plain("word &hFFFFFFFF (true)", Value::booleanWord(0xFFFFFFFF)));
        return v;
    case Passing::None: return v;
    case Passing::Reference: break;
    }
    v.push_back(plain("nil", Value::nil()));
    const std::string name = lower(type.name);
    if (name == "string") {
        v.push_back(objectValue("empty string", [](Host &h) { return h.newString(""); }));
        // The length is given because a plain C string would end at the first zero byte and leave
        // just "a" of the six bytes.
        v.push_back(objectValue("binary string", [](Host &h) { return h.newString(std::string("a\0b\0\xFF\x80", 6)); }));
        v.push_back(objectValue("1 MiB string", [](Host &h) {
            std::string s(1 << 20, 'x');
            // With a zero byte at index 7, code that looks for a terminator sees 7 characters
            // where the string has 1048576.
            s[7] = '\0';
            return h.newString(s);
        }));
    } else if (name == "picture") {
        const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {1, 37}, {37, 1}};
        for (const auto &size : sizes) {
            const int32_t w = size.first, h = size.second;  // plain names: lambdas may capture them
            v.push_back(objectValue(std::to_string(w) + " x " + std::to_string(h) + " picture",
                                    [w, h](Host &host) { return patternedPicture(host, w, h, 32); }));
        }
        for (int32_t depth : kPictureDepths)
            if (depth != 32)
                v.push_back(objectValue(depth == kPlainPicture ? std::string("plain picture")
                                                               : std::to_string(depth) + "-bit picture",
                                        [depth](Host &host) { return patternedPicture(host, 9, 7, depth); }));
        v.push_back(objectValue("bit-field DIB picture", [](Host &host) { return bitFieldPicture(host, 9, 7); }));
        v.push_back(objectValue("DIB picture without its masks", [](Host &host) { return bitFieldPicture(host, 9, 7, 44); }));
        // At 4 bytes a pixel this is 64 MiB of pixels, made again for each picture argument it is
        // tried on.
        if (full)
            v.push_back(objectValue("4096 x 4096 picture", [](Host &host) { return newPicture(host, 4096, 4096, 32); }));
    } else if (name == "memoryblock") {
        std::vector<int32_t> sizes = {0, 1, 255, 256, 65537};
        if (full)
            sizes.push_back(16 << 20);
        for (int32_t size : sizes)
            v.push_back(objectValue("MemoryBlock of " + std::to_string(size),
                                    [size](Host &h) { return h.newMemoryBlock(size); }));
    } else {
        // A class argument gets an instance of another class, so a type check that asks only for
        // some object is not enough. Names that are no class, such as Window, and a class without
        // any other beside it get a MemoryBlock instead.
        std::string other = isClassName(host, type.name) ? otherClass(host, type.name) : "";
        if (!other.empty())
            v.push_back(objectValue("a " + other, [other](Host &h) { return h.newInstance(other); }));
        else
            v.push_back(objectValue("a MemoryBlock", [](Host &h) { return h.newMemoryBlock(8); }));  // an object, not a string
    }
    return v;
}

// A byref variable holding `make`'s value (the variable takes over its reference).
TrialValue variableHolding(std::string label, std::function<Value(Host &, Holder &)> make, Passing passing)
{
    return {std::move(label), [make, passing](Host &host, Holder &holder) {
                holder.variables.push_back(std::make_unique<Variable>());
                Variable &var = *holder.variables.back();
                // What `make` creates is kept by `inner`, which ends with this lambda, so the
                // variable needs the reference retained below to hold its object through the call.
                Holder inner;
                Value v = make(host, inner);
                switch (passing) {
                case Passing::Reference:
                    if (v.asObject())
                        host.retain(v.asObject());
                    var.setObject(v.asObject());
                    // Entered here so that giveBackVariables can release whatever object the
                    // variable holds after the call, be it this one or one the member put in its
                    // place.
                    holder.objectVariables.push_back(&var);
                    break;
                case Passing::Double: var.setReal(v.real); break;
                default: var.setInteger(static_cast<int32_t>(v.word)); break;  // singles: their bits
                }
                return Value::byref(var);
            }};
}

}

// Gives a plain, valid value of the type. Objects go to the holder, which has to last until the
// call is over. Arrays and names not known here get nil, so a member may still see nil in an
// ordinary call.
Value ordinaryValue(Host &host, const TypeName &type, Holder &holder)
{
    if (type.array)
        return Value::nil();
    switch (type.passing) {
    case Passing::Integer: return Value::integer(2);
    case Passing::Double: return Value::real64(0.5);
    case Passing::Single: return Value::single(0.5f);
    case Passing::Color: return Value::color(0x336699);
    case Passing::Boolean: return Value::boolean(true);
    case Passing::None: return Value{};
    case Passing::Reference: break;
    }
    const std::string name = lower(type.name);
    if (name == "string")
        return Value::object(holder.keep(host.newString("abc")));
    if (name == "picture")
        return Value::object(holder.keep(patternedPicture(host, 8, 6, 32)));
    if (name == "memoryblock")
        return Value::object(holder.keep(host.newMemoryBlock(256)));
    if (name == "graphics")
        return Value::object(holder.keep(graphicsOfNewPicture(host, holder)));
    if (name == "window")
        return Value::object(holder.keep(host.newWindow()));
    if (isClassName(host, type.name))
        return Value::object(holder.keep(host.newInstance(type.name)));
    return Value::nil();
}

std::vector<TrialValue> hostileValues(const Host &host, const Parameter &parameter, bool full)
{
    if (!parameter.byref)
        return hostileByValue(host, parameter.type, full);
    // The type is copied so that the trials don't depend on how long `parameter` lives.
    TypeName type = parameter.type;
    std::vector<TrialValue> v;
    v.push_back(variableHolding("variable holding the ordinary value",
                                [type](Host &h, Holder &holder) { return ordinaryValue(h, type, holder); },
                                type.passing));
    v.push_back({"empty variable", [type](Host &, Holder &holder) { return holder.variable(type.passing); }});
    return v;
}

void *ordinarySelf(Host &host, const Record &record, Holder &holder)
{
    switch (record.kind) {
    case Record::Class: return holder.keep(host.newInstance(record.name));
    case Record::Control: {
        void *control = holder.keep(host.newControl(record.name));
        // The control is opened for the call, and the entry in atEnd closes it again, so the
        // caller needs no step of its own for controls.
        host.openControl(control);
        holder.atEnd.push_back([&host, control] { host.closeControl(control); });
        return control;
    }
    case Record::Extension: break;
    }
    const std::string name = lower(record.name);
    if (name == "picture")
        return holder.keep(patternedPicture(host, 8, 6, 32));
    if (name == "window")
        return holder.keep(host.newWindow());
    if (name == "graphics")
        return holder.keep(graphicsOfNewPicture(host, holder));
    // An extension of some other type has no object here. CallSweep::call accepts nil for
    // extensions and makes the call with it.
    return nullptr;
}

namespace {

// What the host and the stand-in hold, to compare before and after a call.
struct Holdings {
    size_t objects = 0;
#if !defined(_WIN32)
    size_t blocks = 0, lockedBlocks = 0, dcs = 0, bitmaps = 0, windows = 0, menus = 0;
#endif
    static Holdings of(const Host &host)
    {
        Holdings h;
        h.objects = host.liveObjects();
#if !defined(_WIN32)
        // With 5 live blocks of which 3 are kept by the host, 2 are counted. If the host keeps one
        // more during a call, both numbers rise and the difference stays.
        h.blocks = qrvwinLiveGlobalBlocks() - keptPictureBlocks();  // the host's own kept blocks are no leak
        h.lockedBlocks = qrvwinLockedGlobalBlocks();
        h.dcs = qrvwinLiveDCs();
        h.bitmaps = qrvwinLiveBitmaps();
        h.windows = qrvwinLiveWindows();
        h.menus = qrvwinLiveMenus();
#endif
        return h;
    }
    // What grew or shrank since `before`, as text; empty when nothing did.
    std::string changesSince(const Holdings &before) const
    {
        std::string text;
        auto note = [&](const char *what, size_t was, size_t now) {
            if (was != now)
                text += std::string(text.empty() ? "" : ", ") + what + " " + std::to_string(was) + " -> " +
                        std::to_string(now);
        };
        note("live host objects", before.objects, objects);
#if !defined(_WIN32)
        note("global blocks", before.blocks, blocks);
        note("locked global blocks", before.lockedBlocks, lockedBlocks);
        note("DCs", before.dcs, dcs);
        note("bitmaps", before.bitmaps, bitmaps);
        note("windows", before.windows, windows);
        note("menus", before.menus, menus);
#endif
        return text;
    }
};

class CallSweep {
public:
    CallSweep(Host &host, const CallSweepOptions &options) : host_(host), options_(options)
    {
        // Being set is enough: an empty value turns the trace on too.
        trace_ = std::getenv("QRV_SWEEP_TRACE") != nullptr;
    }

    // Tries one hostile value at a time with the other arguments ordinary, so a failure points to
    // a single value. Two by-value Integer parameters make 1 + 9 + 9 = 19 cases, not 81
    // combinations.
    void member(const Member &m)
    {
        if (m.kind == Member::Event || skipped(m))
            return;
        const size_t params = m.signature.parameters.size();
        run(m, NONE, nullptr);
        if (!options_.hostile)
            return;
        for (size_t i = 0; i < params; ++i)
            for (const TrialValue &t : hostileValues(host_, m.signature.parameters[i], options_.full))
                run(m, static_cast<int>(i), &t);
        if (assigns(m)) {
            // The assigned value is no declared parameter, so one is made up from the result type
            // to get the same hostile values. It is by value, which leaves out the byref
            // variables.
            Parameter assigned{"value", m.signature.result, false};
            for (const TrialValue &t : hostileValues(host_, assigned, options_.full))
                run(m, ASSIGNED, &t);
        }
        // Of the possible owners only the Picture extension gets hostile objects to be called on;
        // the other members keep their ordinary one.
        if (m.owner && m.owner->kind == Record::Extension && equalsIgnoringCase(m.owner->name, "picture")) {
            Parameter self{"self", TypeName{"Picture", Passing::Reference, false}, false};
            for (const TrialValue &t : hostileValues(host_, self, options_.full))
                if (t.label != "nil")  // the host never calls a method on nil
                    run(m, SELF, &t);
        }
    }

    SweepResult result;

private:
    // Negative, so that none of them equals a parameter index: a `which` of 0 or more is the index
    // of the parameter under trial.
    static constexpr int NONE = -3, SELF = -2, ASSIGNED = -1;

    static std::string ownerName(const Member &m) { return m.owner ? m.owner->name : std::string(); }
    static bool assigns(const Member &m)
    {
        return (m.kind == Member::Property && m.property && m.property->setter) ||
               (m.kind == Member::Method && m.setter);
    }

    static bool listed(const std::vector<std::pair<std::string, std::string>> &list, const Member &m)
    {
        for (auto &s : list)
            if (s.first == ownerName(m) && s.second == m.declaration)
                return true;
        return false;
    }
    bool skipped(const Member &m) const { return listed(options_.skip, m); }

    // `t` may be null only for NONE; the other cases take their label from it.
    std::string caseName(const Member &m, int which, const TrialValue *t) const
    {
        std::string owner = ownerName(m);
        std::string name = (owner.empty() ? std::string() : owner + ".") + "\"" + m.declaration + "\"";
        if (which == SELF)
            name += " on a " + t->label;
        else if (which == ASSIGNED)
            name += " assigned " + t->label;
        else if (which >= 0)
            name += " with " + m.signature.parameters[static_cast<size_t>(which)].name + " = " + t->label;
        return name;
    }

    // When the options have an `around`, it decides how often the case runs and under which notes.
    // Each use of `once` is a complete call() with new arguments and counts of its own, and the
    // note tells its failures apart.
    void run(const Member &m, int which, const TrialValue *t)
    {
        const std::string name = caseName(m, which, t);
        auto once = [&](const std::string &note) { call(m, which, t, note.empty() ? name : name + " (" + note + ")"); };
        if (options_.around)
            options_.around(m, once);
        else
            once("");
    }

    void call(const Member &m, int which, const TrialValue *t, const std::string &name)
    {
        if (trace_) {
            std::fprintf(stderr, "sweep: %s\n", name.c_str());
            // Flushed before the call, so that if the member brings the process down, the last
            // line still names the case.
            std::fflush(stderr);
        }
        // Taken before the holder exists and compared after it has ended, so the arguments made
        // for the call cancel out and only what the call left behind remains.
        const Holdings before = Holdings::of(host_);
        const size_t violationsBefore = host_.violations().size();
        {
            Holder holder;
            try {
                void *object = nullptr;
                // The order of these cases matters: an object under trial comes first, then a
                // picture of the chosen depth, then the options' maker, then the default. With a
                // depth other than 32 the maker is therefore not asked for Picture extensions.
                if (which == SELF)
                    object = t->make(host_, holder).asObject();
                else if (m.owner && options_.pictureSelfDepth != 32 && m.owner->kind == Record::Extension &&
                         equalsIgnoringCase(m.owner->name, "picture"))
                    object = holder.keep(patternedPicture(host_, 9, 7, options_.pictureSelfDepth));
                else if (m.owner && options_.self)
                    object = holder.keep(options_.self(host_, *m.owner));
                else if (m.owner)
                    object = ordinarySelf(host_, *m.owner, holder);
                if (m.owner && m.owner->kind != Record::Extension && !object)
                    throw HostError("no object to call it on");
                std::vector<Value> args;
                const auto &params = m.signature.parameters;
                for (size_t i = 0; i < params.size(); ++i) {
                    if (static_cast<int>(i) == which)
                        args.push_back(t->make(host_, holder));
                    else if (params[i].byref)
                        args.push_back(holder.variable(params[i].type.passing));
                    else
                        args.push_back(ordinaryValue(host_, params[i].type, holder));
                }
                // Made for each member, even one that cannot be assigned to, so that everything is
                // ready before beforeCall and no set-up runs between the two hooks.
                Value assigned = which == ASSIGNED ? t->make(host_, holder) : ordinaryValue(host_, m.signature.result, holder);
                if (options_.beforeCall)
                    options_.beforeCall();
                // Runs afterCall when the try block is left, also by an exception, so what
                // beforeCall switched on doesn't stay on for the next case. On the normal way out
                // it runs after giveBackVariables.
                struct After {
                    const std::function<void()> &f;
                    ~After() { if (f) f(); }
                } after{options_.afterCall};
                if (m.kind == Member::Property) {
                    const std::string property = m.property->name;
                    // The values read are dropped unchecked: this sweep asks whether the calls
                    // keep the host's rules and leave nothing behind, not whether the answers are
                    // right.
                    host_.getProperty(object, property);
                    if (m.property->setter) {
                        host_.setProperty(object, property, assigned);
                        host_.getProperty(object, property);
                    }
                } else {
                    Result r = host_.call(m, object, args);
                    // For the members listed here the answer is a GDI handle that passes to the
                    // caller. Kept, it would show up as a leak in the counts; 0 means there is
                    // nothing to delete.
                    if (r.word() && listed(options_.callerOwnsHandle, m))
                        DeleteObject(reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(r.word())));
                    if (m.setter)
                        host_.callSetter(m, object, args, assigned);
                }
                ++result.calls;
                giveBackVariables(holder, name);
            } catch (const std::exception &e) {
                result.failures.push_back(name + ": could not be called: " + e.what());
            }
        }
        // The holder ended with the block above, so a difference now is due to the call or to an
        // object it handed out that was not given back.
        const std::string changes = Holdings::of(host_).changesSince(before);
        if (!changes.empty())
            result.failures.push_back(name + ": left " + changes);
        const auto &violations = host_.violations();
        for (size_t i = violationsBefore; i < violations.size(); ++i)
            result.failures.push_back(name + ": host rule broken: " + violations[i]);
        for (const std::string &lock : host_.lockProblems())
            result.failures.push_back(name + ": " + lock);
    }

    // Whatever object a byref variable holds after the call is the caller's: drop it, and
    // report one that is not a live host object.
    void giveBackVariables(Holder &holder, const std::string &name)
    {
        for (Variable *var : holder.objectVariables) {
            void *o = var->object();
            if (!o)
                continue;
            if (host_.isLive(o))
                host_.release(o);
            else
                result.failures.push_back(name + ": a byref variable holds " + describeAnswer(Passing::Reference, Value::object(o)) +
                                          ", which is no live object");
            // The reference has been given up, so the variable must not go on pointing to the
            // object.
            var->setObject(nullptr);
        }
    }

    Host &host_;
    const CallSweepOptions &options_;
    bool trace_ = false;
};

}

SweepResult sweepCalls(Host &host, const Plugin &plugin, const CallSweepOptions &options)
{
    CallSweep sweep(host, options);
    forEachMember(plugin, [&](const Member &m) { sweep.member(m); });
    return sweep.result;
}

namespace {
// Counts line ends, so text after the last one is not counted; the failure texts built here end
// each line with one.
size_t lineCount(const std::string &text)
{
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}
}

void tellFigures(size_t calls, size_t injected, const std::string &findings, size_t known)
{
    if (std::getenv("QRV_SWEEP_FIGURES"))
        std::cout << "sweep figures: calls " << calls << ", faults injected " << injected << ", findings "
                  << lineCount(findings) << ", known open findings " << known << std::endl;
}

// A pattern is plain text found anywhere in a line. An empty pattern is found in every line and
// would remove them all. Each line kept ends with a line break, whether or not the text did.
std::string withoutLines(const std::string &text, const std::vector<std::string> &patterns)
{
    std::string out, line;
    std::istringstream lines(text);
    while (std::getline(lines, line)) {
        bool matched = false;
        for (const std::string &p : patterns)
            matched = matched || line.find(p) != std::string::npos;
        if (!matched)
            out += line + "\n";
    }
    return out;
}

// Empty while every finding is mended: a fault that cannot be mended at once goes here,
// as {plug-in, text of its failure lines, what it is}, until it is.
const std::vector<KnownFinding> KNOWN_FINDINGS = {};

// Tells which known findings still occur and returns the lines that none of them explains. One
// whose pattern is not in the text is not mentioned.
std::string withoutKnownFindings(const std::string &plugin, const std::string &text, size_t *known)
{
    std::vector<std::string> patterns;
    for (const KnownFinding &k : KNOWN_FINDINGS)
        if (plugin == k.plugin && text.find(k.pattern) != std::string::npos) {
            std::cout << "known finding, still open: " << plugin << ": " << k.what << "\n";
            patterns.push_back(k.pattern);
        }
    std::string rest = withoutLines(text, patterns);
    // Counts lines, not findings: 5 lines with 3 left give 2, even if one pattern matched both.
    // The text must end with a line break, as sweepText's does, or the two counts don't compare.
    if (known)
        *known = lineCount(text) - lineCount(rest);
    return rest;
}

const char *const PLUGIN_NAMES[6] = {"QRVDebug", "QRVPicture", "QRVCG", "QRVCocoa", "QRVHTML", "QRVWindow"};

}
