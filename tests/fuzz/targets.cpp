#include "tests/fuzz/targets.h"

#include "host/ownership.h"
#include "host/png.h"
#include "host/png_read.h"
#include "host/pictures.h"
#include "host/script.h"
#include "platform/win32.h"
#include "tests/support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace qrv::fuzz {

namespace {

// What is wrong with the host after an input: every reference must be back, every lock
// gone, no rule broken.
std::string audit(const Host &host)
{
    std::string text;
    for (const std::string &p : host.auditProblems())
        text += p + "\n";
    return text;
}

// Reads the fuzz input as a stream of choices; past its end every read answers 0.
class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint32_t word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= uint32_t(byte()) << (8 * i);
        return w;
    }
    uint32_t below(uint32_t n) { return n ? (n <= 256 ? byte() % n : word() % n) : 0; }
    std::string rest()
    {
        std::string s(reinterpret_cast<const char *>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return s;
    }
    std::string take(size_t n)
    {
        n = std::min(n, size_ - pos_);
        std::string s(reinterpret_cast<const char *>(data_ + pos_), n);
        pos_ += n;
        return s;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

std::string binaryString(Host &host, const uint8_t *data, size_t size)
{
    const char *reader = "BinaryStringtoPictureQRV(data as String) as Picture";
    const char *writer = "PicturetoBinaryStringQRV(p as picture) as string";
    if (!host.findGlobal(reader) || !host.findGlobal(writer))
        return "";
    {
        Ref text = host.newString(std::string_view(reinterpret_cast<const char *>(data), size));
        Result picture = host.callGlobal(reader, {Value::object(text)});
        if (picture.get()) {
            // What was read writes out and reads back to the same pixels.
            Result again = host.callGlobal(writer, {Value::object(picture.get())});
            if (!again.get())
                return "a picture read from a string writes no string\n";
            Result back = host.callGlobal(reader, {Value::object(again.get())});
            if (!back.get())
                return "a string written from a picture reads back as nil\n";
            if (pictureWords(host, back.get()) != pictureWords(host, picture.get()))
                return "the round trip changed pixels\n";
        }
    }
    return audit(host);
}

std::string declaration(Host &, const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string error;
    std::optional<Signature> s = parseDeclaration(text, &error);
    if (!s)
        return error.empty() ? "a refused declaration gives no reason\n" : "";
    if (parameterWords(*s) < static_cast<int>(s->parameters.size()))
        return "fewer stack words than parameters\n";
    return "";
}

std::string script(Host &host, const uint8_t *data, size_t size)
{
    {
        std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
        std::ostringstream out;
        ScriptSetup setup;
        setup.files.load = [](Host &h, const std::string &) { return makePicture(h, 3, 2, {1, 2, 3, 4, 5, 6}); };
        setup.files.save = [](Host &, void *, const std::string &) {};
        setup.statementLimit = 20000;  // loops end, however long the input asks them to run
        try {
            runScript(host, in, out, std::move(setup));
        } catch (const ScriptError &) {
            // Scripts that do not parse or call what is not there stop with an error: fine.
        }
    }
    return audit(host);
}

// ---- picture members

int32_t integerArgument(Bytes &in, int32_t w, int32_t h)
{
    static const int32_t edges[] = {0, -1, 1, 2, 3, 4, 5, 17, 255, 256, std::numeric_limits<int32_t>::min(),
                                    std::numeric_limits<int32_t>::max(), 32767, 32768, 65535, 65536};
    switch (in.below(4)) {
    case 0: return edges[in.below(std::size(edges))];
    case 1: return static_cast<int32_t>(in.below(static_cast<uint32_t>(w) * 2 + 8)) - 4;
    case 2: return static_cast<int32_t>(in.below(static_cast<uint32_t>(h) * 2 + 8)) - 4;
    default: return static_cast<int32_t>(in.word());
    }
}

double realArgument(Bytes &in)
{
    static const double edges[] = {0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 255.0, -255.0, 300.0, 1e308, -1e308,
                                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min(), 3e38};
    switch (in.below(3)) {
    case 0: return edges[in.below(std::size(edges))];
    case 1: return (static_cast<int32_t>(in.word() % 20001) - 10000) / 100.0;
    default: {
        uint64_t bits = uint64_t(in.word()) | uint64_t(in.word()) << 32;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    }
}

Ref fuzzPicture(Host &host, Bytes &in)
{
    int32_t w = 1 + static_cast<int32_t>(in.below(40)), h = 1 + static_cast<int32_t>(in.below(40));
    int32_t depth = kPictureDepths[in.below(std::size(kPictureDepths))];
    std::vector<uint32_t> words(static_cast<size_t>(w) * h);
    uint32_t seed = in.word();
    for (uint32_t &p : words) {
        seed = seed * 1664525u + 1013904223u;
        p = seed >> 8;
    }
    return makePicture(host, w, h, words, depth);
}

// Arguments for `signature` from the input; objects made here are kept in `keep`.
std::vector<Value> fuzzArguments(Host &host, Bytes &in, const Signature &signature, void *picture,
                                 std::vector<Ref> &keep, std::vector<std::unique_ptr<Variable>> &variables)
{
    PictureState state = pictureState(host, picture);
    std::vector<Value> args;
    for (const Parameter &p : signature.parameters) {
        if (p.byref) {
            variables.push_back(std::make_unique<Variable>());
            if (p.type.passing == Passing::Integer)
                variables.back()->setInteger(static_cast<int32_t>(in.word()));
            args.push_back(Value::byref(*variables.back()));
            continue;
        }
        switch (p.type.passing) {
        case Passing::Integer: args.push_back(Value::integer(integerArgument(in, state.width, state.height))); break;
        case Passing::Color: args.push_back(Value::color(in.below(2) ? in.word() : in.word() & 0xFFFFFF)); break;
        case Passing::Boolean: args.push_back(Value::booleanWord(in.below(2) ? in.byte() & 1 : in.word())); break;
        case Passing::Single: args.push_back(Value::single(static_cast<float>(realArgument(in)))); break;
        case Passing::Double: args.push_back(Value::real64(realArgument(in))); break;
        case Passing::Reference: {
            const std::string &type = p.type.name;
            uint32_t choice = in.below(4);
            if (choice == 0) {
                args.push_back(Value::nil());
            } else if (equalsIgnoringCase(type, "picture")) {
                if (choice == 1) {
                    args.push_back(Value::object(picture));
                } else {
                    keep.push_back(fuzzPicture(host, in));
                    args.push_back(Value::object(keep.back()));
                }
            } else if (equalsIgnoringCase(type, "memoryblock")) {
                static const int32_t sizes[] = {0, 1, 3, 255, 256, 1024, 4096};
                int32_t n = choice == 1 ? state.width * state.height * 4 + static_cast<int32_t>(in.below(9)) - 4
                                        : sizes[in.below(std::size(sizes))];
                keep.push_back(host.newMemoryBlock(std::max(0, n)));
                if (keep.back()) {
                    unsigned char *bytes = host.memoryBlockData(keep.back().get());
                    for (int32_t i = 0; i < std::max(0, n); ++i)
                        bytes[i] = static_cast<unsigned char>(i * 37 + choice);
                }
                args.push_back(Value::object(keep.back()));
            } else if (equalsIgnoringCase(type, "string")) {
                keep.push_back(host.newString(in.take(in.below(64))));
                args.push_back(Value::object(keep.back()));
            } else if (host.findRecord(type) && host.findRecord(type)->kind == Record::Class) {
                keep.push_back(host.newInstance(type));
                args.push_back(Value::object(keep.back()));
            } else {
                args.push_back(Value::nil());
            }
            break;
        }
        case Passing::None: args.push_back(Value::nil()); break;
        }
    }
    return args;
}

void callFuzzed(Host &host, Bytes &in, const Member &m, void *self, void *picture)
{
    std::vector<Ref> keep;
    std::vector<std::unique_ptr<Variable>> variables;
    // A value assigned to a property or through a setter: one argument of the member's type.
    Signature assigned;
    assigned.parameters.push_back(Parameter{"value", m.signature.result, false});
    auto assignedValue = [&] { return fuzzArguments(host, in, assigned, picture, keep, variables)[0]; };
    if (m.kind == Member::Property) {
        if (in.below(2) || !m.property->setter)
            host.getProperty(self, m.property->name);
        else
            host.setProperty(self, m.property->name, assignedValue());
    } else if (m.setter && in.below(2)) {
        std::vector<Value> args = fuzzArguments(host, in, m.signature, picture, keep, variables);
        host.callSetter(m, self, args, assignedValue());
    } else {
        std::vector<Value> args = fuzzArguments(host, in, m.signature, picture, keep, variables);
        Result r = host.call(m, self, args);
        // A bitmap handle handed to the caller is the caller's to delete.
        if (handsOverGdiObject(m))
            deleteHandedOver(r.word());
    }
    // Objects the calls left in byref variables are the caller's to drop.
    for (auto &v : variables)
        if (void *o = v->object(); o && host.isLive(o))
            host.release(o);
}

std::string pictureMembers(Host &host, const uint8_t *data, size_t size)
{
    Bytes in(data, size);
    {
        Ref picture = fuzzPicture(host, in);
        if (!picture)
            return "";
        // Everything callable with a picture at hand: the picture extension's methods, the
        // global methods, and the members of the classes (a few calls on one instance).
        std::vector<const Member *> picks;
        std::vector<const Record *> classes;
        for (const Member *m : host.allMembers()) {
            if (m->kind == Member::Global || (m->owner && m->owner->kind == Record::Extension && m->owner->name == "Picture"))
                picks.push_back(m);
        }
        for (const auto &plugin : host.plugins())
            for (const auto &r : plugin->records)
                if (r->kind == Record::Class)
                    classes.push_back(r.get());
        uint32_t choice = in.below(static_cast<uint32_t>(picks.size() + classes.size()));
        if (choice < picks.size()) {
            const Member &m = *picks[choice];
            // Screenshots are the display's business, not this input's; a graphics-world
            // handle is an address the caller vouches for.
            if (m.signature.name.rfind("Screenshot", 0) != 0 && m.signature.name != "BuildPictureWithGWorldHandleQRV")
                callFuzzed(host, in, m, m.kind == Member::Global ? nullptr : picture.get(), picture.get());
        } else if (!classes.empty()) {
            const Record &r = *classes[choice - picks.size()];
            Ref object = host.newInstance(r.name);
            if (object) {
                for (int call = 0, calls = 1 + static_cast<int>(in.below(8)); call < calls && !r.members.empty(); ++call) {
                    const Member &m = r.members[in.below(static_cast<uint32_t>(r.members.size()))];
                    if (m.kind != Member::Event)
                        callFuzzed(host, in, m, object.get(), picture.get());
                }
            }
        }
    }
    return audit(host);
}

// ---- packed DIBs

// A packed DIB from the input: a header of a size Windows writes (or a few it does not),
// its fields near the values that matter, then masks, table and rows taken from the
// input, the block cut anywhere. The host keeps it as given; one picture member reads it.
std::string packedDibs(Host &host, const uint8_t *data, size_t size)
{
    Bytes in(data, size);
    {
        static const uint32_t headerSizes[] = {12, 40, 108, 124, 52, 56, 16, 64};
        static const uint16_t bitCounts[] = {1, 2, 4, 8, 16, 24, 32, 0, 3, 48};
        static const uint32_t compressions[] = {BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, 4, 5, 6};
        const uint32_t headerSize = headerSizes[in.below(std::size(headerSizes))];
        const int32_t width = 1 + int32_t(in.below(40)), height = (in.below(4) ? 1 : -1) * (1 + int32_t(in.below(40)));
        std::vector<uint8_t> dib(std::max<uint32_t>(headerSize, 16));
        std::memcpy(dib.data(), &headerSize, 4);
        if (headerSize == 12) {
            const uint16_t core[4] = {uint16_t(width), uint16_t(std::abs(height)), uint16_t(in.below(8) ? 1 : 2),
                                      bitCounts[in.below(std::size(bitCounts))]};
            std::memcpy(dib.data() + 4, core, sizeof core);
        } else {
            BITMAPINFOHEADER h{};
            h.biSize = headerSize;
            h.biWidth = in.below(16) ? width : -width;
            h.biHeight = height;
            h.biPlanes = uint16_t(in.below(8) ? 1 : 0);
            h.biBitCount = bitCounts[in.below(std::size(bitCounts))];
            h.biCompression = compressions[in.below(std::size(compressions))];
            h.biSizeImage = in.below(2) ? in.below(4096) : in.word();
            h.biClrUsed = in.below(2) ? 0 : in.below(3) ? in.below(300) : in.word();
            std::memcpy(dib.data(), &h, std::min(sizeof h, dib.size()));
        }
        std::string rest = in.take(in.below(8192));
        dib.insert(dib.end(), rest.begin(), rest.end());
        if (in.below(2))
            dib.resize(std::min<size_t>(dib.size(), 4 + in.below(uint32_t(dib.size()))));
        Ref picture;
        try {
            picture = makeDibPicture(host, dib);
        } catch (const HostError &) {
            return "";  // a size the host keeps no picture of
        }
        Ref mask = makePicture(host, 3, 2, {0xC80000, 0x640000, 0, 0xFF0000, 1, 2});
        switch (in.below(6)) {
        case 0: host.callMethod(picture.get(), "Rotate180QRV as picture"); break;
        case 1: host.callMethod(picture.get(), "CloneQRV as picture"); break;
        case 2: host.callMethod(picture.get(), "BitmapQRV as picture"); break;
        case 3: {
            Result r = host.callMethod(picture.get(), "MakeHBITMAPQRV as integer");
            deleteHandedOver(r.word());
            break;
        }
        case 4: host.callMethod(picture.get(), "EmbededMaskQRV(swap as boolean) as picture", {Value::boolean(false)}); break;
        default:
            host.callSetter(picture.get(), "EmbededMaskQRV(swap as boolean) as picture", {Value::boolean(true)},
                            Value::object(mask));
        }
    }
    return audit(host);
}

// ---- PNG files

// The host's PNG reader over the bytes: a file it reads gives a picture of the size its
// header names, within the host's limits, and writes out and reads back to the same pixels;
// a file it refuses says why.
std::string pngFile(Host &host, const uint8_t *data, size_t size)
{
    PngPixels pixels;
    std::string error;
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    if (!readPng(in, pixels, error))
        return error.empty() ? "a refused file gives no reason\n" : "";
    if (pixels.width == 0 || pixels.height == 0 || pixels.width > kMaxPngSide || pixels.height > kMaxPngSide ||
        uint64_t(pixels.width) * pixels.height > kMaxPngPixels)
        return "a picture outside the host's limits was read\n";
    if (pixels.words.size() != size_t(pixels.width) * pixels.height)
        return "the pixels read do not fill the picture\n";
    for (uint32_t w : pixels.words)
        if (w >> 24)
            return "a pixel read with a fourth byte\n";
    {
        Ref picture = makePicture(host, int32_t(pixels.width), int32_t(pixels.height), pixels.words);
        std::string png;
        if (!encodePng(host, picture.get(), png, error))
            return "a picture read from a file does not write: " + error + "\n";
        PngPixels again;
        std::istringstream back(png);
        if (!readPng(back, again, error))
            return "a file the host wrote does not read back: " + error + "\n";
        if (again.width != pixels.width || again.height != pixels.height || again.words != pixels.words)
            return "the round trip changed pixels\n";
    }
    return audit(host);
}

}

const Target TARGETS[] = {
    {"binary-string", "QRVPicture", binaryString},
    {"declaration", "", declaration},
    {"script", "QRVCG QRVDebug", script},
    {"picture", "QRVPicture", pictureMembers},
    {"dib", "QRVPicture", packedDibs},
    {"png", "", pngFile},
};
const size_t TARGET_COUNT = std::size(TARGETS);

const Target *findTarget(const std::string &name)
{
    for (const Target &t : TARGETS)
        if (name == t.name)
            return &t;
    return nullptr;
}

void loadPlugins(Host &host, const Target &target)
{
    // Results of up to 1,048,576 pixels (4 MiB) are made; a larger one answers nil, as a
    // host short of memory does, so that no input spends seconds on a legal enlargement.
    host.settings().maxNewPicturePixels = uint64_t(1) << 20;
    std::istringstream names(target.plugins);
    for (std::string name; names >> name;)
        host.load(test::plugin(name));
}

}
