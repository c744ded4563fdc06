// Every picture operation whose pixel work runs on the parallel runner answers the same at
// any number of threads (the others, EmbededMaskQRV among them, work on the calling thread
// alone and are not run here): the plug-in is loaded with QRV_THREADS at 1, 2, 3, 7 and 16
// (and QRV_THREAD_COST 0, so that even small jobs are split), every operation runs on
// random odd-sized pictures, single rows and columns and pictures of fewer rows than
// threads among them, and each answer (pictures, blocks, strings, numbers, fields) must
// equal the single-threaded one byte for byte. On Linux, the stand-in also shows that
// threads were really used and that threads that cannot be started change nothing; and
// the workers, which outlive a call, keep the library loaded after the host has unloaded
// it, until they leave.
#include "tests/support.h"

#include "platform/win32.h"
#if !defined(_WIN32)
#include "winapi/testing.h"

#include <dlfcn.h>
#endif

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace qrv;

namespace {

void setEnvironment(const char *name, const char *value)
{
#if defined(_WIN32)
    SetEnvironmentVariableA(name, value);
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

// The inputs of one picture size; every picture is random words, biased toward 0 and
// all-ones as pixel data is.
struct Inputs {
    int32_t width, height;
    Ref a, b, c;              // three different pictures of the size
    Ref red, blue, green;     // TransformColorsQRV's tables
};

std::vector<uint32_t> randomWords(size_t count, std::mt19937 &random)
{
    std::vector<uint32_t> words(count);
    for (auto &w : words) {
        uint32_t r = random();
        w = r % 7 == 0 ? 0 : r % 7 == 1 ? 0xFFFFFFFFu : random();
    }
    return words;
}

Inputs makeInputs(Host &host, int32_t width, int32_t height, unsigned seed)
{
    std::mt19937 random(seed);
    Inputs in;
    in.width = width;
    in.height = height;
    size_t n = size_t(width) * size_t(height);
    in.a = makePicture(host, width, height, randomWords(n, random));
    in.b = makePicture(host, width, height, randomWords(n, random));
    in.c = makePicture(host, width, height, randomWords(n, random));
    for (Ref *table : {&in.red, &in.blue, &in.green}) {
        *table = host.newMemoryBlock(256);
        unsigned char *t = host.memoryBlockData(table->get());
        for (int v = 0; v < 256; ++v)
            t[v] = static_cast<unsigned char>(random());
    }
    return in;
}

// An answer as bytes: a picture's size and words, or "nil".
std::string pictureBytes(Host &host, const void *picture)
{
    if (!picture)
        return "nil";
    std::vector<uint32_t> words = pictureWords(host, picture);
    return test::pictureSize(host, picture) + ":" +
           std::string(reinterpret_cast<const char *>(words.data()), words.size() * 4);
}

std::string blockBytes(Host &host, const void *block)
{
    if (!block)
        return "nil";
    return std::string(reinterpret_cast<const char *>(host.memoryBlockData(block)), host.memoryBlockSize(block));
}

using Run = std::function<std::string(Host &, Inputs &)>;

struct Operation {
    std::string name;
    Run run;
    bool threaded = true;  // false: runs on the calling thread alone, by design
};

Run method(const char *declaration, std::function<std::vector<Value>(Inputs &)> args = nullptr)
{
    return [declaration, args](Host &host, Inputs &in) {
        Result r = host.callMethod(in.a.get(), declaration, args ? args(in) : std::vector<Value>{});
        return pictureBytes(host, r.get());
    };
}

Run global(const char *declaration, std::function<std::vector<Value>(Inputs &)> args)
{
    return [declaration, args](Host &host, Inputs &in) {
        Result r = host.callGlobal(declaration, args(in));
        return pictureBytes(host, r.get());
    };
}

// A memory-block export into a block of `extra` bytes more than 4 per pixel, filled with a
// pattern first: the answer and every byte of the block.
Run exportTo(const char *declaration, std::function<std::vector<Value>(const Ref &, Inputs &)> args)
{
    return [declaration, args](Host &host, Inputs &in) {
        int32_t size = in.width * in.height * 4 + 16;
        Ref block = host.newMemoryBlock(size);
        for (int32_t i = 0; i < size; ++i)
            host.memoryBlockData(block.get())[i] = static_cast<unsigned char>(i * 7 + 1);
        Result r = host.callMethod(in.a.get(), declaration, args(block, in));
        return std::to_string(r.boolean()) + blockBytes(host, block.get());
    };
}

// A filter object on picture a with its coefficients set by `setUp`, run by `run`: the
// run's answer and the destination picture.
Run filterRun(const char *className, std::function<void(Host &, void *)> setUp, const char *run,
              std::vector<Value> args = {})
{
    return [=](Host &host, Inputs &in) {
        Ref f = host.newInstance(className);
        host.setProperty(f.get(), "SourcePicture", Value::object(in.a));
        setUp(host, f.get());
        Result r = host.callMethod(f.get(), run, args);
        Result destination = host.getProperty(f.get(), "DestinationPicture");
        std::string answer = std::to_string(r.boolean()) + pictureBytes(host, destination.get());
        host.callMethod(f.get(), "Close");
        return answer;
    };
}

// The region of a filter: MinX, MinY, MaxX, MaxY.
void region(Host &host, void *f, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
{
    host.setProperty(f, "MinX", Value::integer(minX));
    host.setProperty(f, "MinY", Value::integer(minY));
    host.setProperty(f, "MaxX", Value::integer(maxX));
    host.setProperty(f, "MaxY", Value::integer(maxY));
}

void matrix5(Host &host, void *f)
{
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            host.callSetter(f, "Matrix(x as integer, y as integer) as integer", {Value::integer(x), Value::integer(y)},
                            Value::integer((x * 3 + y * 7) % 11 - 3));
    host.setProperty(f, "ScaleFactor", Value::real64(1.0 / 23));
    host.setProperty(f, "Displacement", Value::integer(17));
}

void matrix3d(Host &host, void *f)
{
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            host.callSetter(f, "Matrix(x as integer, y as integer) as double", {Value::integer(x), Value::integer(y)},
                            Value::real64(0.1 * (x + 1) - 0.07 * y * y + (x == y ? 0.6 : 0)));
}

// A table that darkens and mixes the channels; a third of the points are left at 0.
void lut3d(Host &host, void *f)
{
    for (int r = 0; r < 18; ++r)
        for (int g = 0; g < 18; ++g)
            for (int b = 0; b < 18; ++b)
                if ((r + 2 * g + b) % 3 != 0)
                    for (int x = 0; x < 3; ++x)
                        host.callSetter(f, "Table(r as integer, g as integer, b as integer, x as integer) as double",
                                        {Value::integer(r), Value::integer(g), Value::integer(b), Value::integer(x)},
                                        Value::real64(13.0 * (x == 0 ? r : x == 1 ? g : b) + 2.5 * x));
}

void sepia(Host &host, void *f)
{
    host.setProperty(f, "SepiaRed", Value::integer(40));
    host.setProperty(f, "SepiaGreen", Value::integer(20));
    host.setProperty(f, "SepiaBlue", Value::integer(-20));
    host.setProperty(f, "FactorRed", Value::real64(0.9));
}

void convolution(Host &host, void *f)
{
    const double taps[5] = {0.1, 0.25, 0.3, 0.2, 0.15};
    host.setProperty(f, "ValueCount", Value::integer(5));
    for (int k = 0; k < 5; ++k) {
        host.callSetter(f, "Hor(index as integer) as double", {Value::integer(k)}, Value::real64(taps[k]));
        host.callSetter(f, "Ver(index as integer) as double", {Value::integer(k)}, Value::real64(taps[4 - k]));
    }
}

// ScaleQRV to about 1.5 x 1.67 times the size, or to about a half x a third.
Run scaleQRV(bool up, bool antiAlias)
{
    return method("ScaleQRV(width as integer, height as integer, AntiAlias as boolean) as picture",
                  [up, antiAlias](Inputs &in) {
                      int32_t width = up ? in.width * 3 / 2 + 1 : in.width / 2 + 1;
                      int32_t height = up ? in.height * 5 / 3 + 2 : in.height / 3 + 1;
                      return std::vector<Value>{Value::integer(width), Value::integer(height), Value::boolean(antiAlias)};
                  });
}

const char *const MIN_MAX_FIELDS[] = {"Red", "Green", "Blue", "Sum"};

// Every operation with per-pixel work, several ways each where the work splits differently.
std::vector<Operation> operations()
{
    auto reals = [](std::vector<double> v) {
        return [v](Inputs &) {
            std::vector<Value> args;
            for (double d : v)
                args.push_back(Value::real64(d));
            return args;
        };
    };
    std::vector<Operation> ops = {
        {"Rotate90QRV", method("Rotate90QRV as picture")},
        {"Rotate180QRV", method("Rotate180QRV as picture")},
        {"Rotate270QRV", method("Rotate270QRV as picture")},
        {"HMirrorQRV", method("HMirrorQRV as picture")},
        {"VMirrorQRV", method("VMirrorQRV as picture")},
        {"ScaleQRV up", scaleQRV(true, false)},
        {"ScaleQRV down", scaleQRV(false, false)},
        {"ScaleQRV cubic up", scaleQRV(true, true)},
        {"ScaleQRV cubic down", scaleQRV(false, true)},
        {"ChangeBrightnessLinearQRV", method("ChangeBrightnessLinearQRV(x as double) as picture", reals({0.8}))},
        {"ChangeBrightnessLinearQRV rgb",
         method("ChangeBrightnessLinearQRV(r as double, g as double, b as double) as picture", reals({1.2, 0.5, 0.9}))},
        {"ChangeBrightnessAbsoluteQRV", method("ChangeBrightnessAbsoluteQRV(x as double) as picture", reals({20}))},
        {"ChangeBrightnessAbsoluteQRV rgb",
         method("ChangeBrightnessAbsoluteQRV(r as double, g as double, b as double) as picture", reals({-30, 12, 70}))},
        {"ChangeContrastQRV", method("ChangeContrastQRV(x as double) as picture", reals({1.3}))},
        {"ChangeContrastQRV rgb",
         method("ChangeContrastQRV(xr as double, xg as double, xb as double) as picture", reals({0.7, 1.5, 2.5}))},
        {"ChangeCustomQRV", method("ChangeCustomQRV(a as double, b as double) as picture", reals({1.1, -10}))},
        {"InvertQRV whole", method("InvertQRV(left as integer,top as integer,width as integer,height as integer) as picture",
                                   [](Inputs &in) {
                                       return std::vector<Value>{Value::integer(0), Value::integer(0),
                                                                 Value::integer(in.width), Value::integer(in.height)};
                                   })},
        {"InvertQRV part", method("InvertQRV(left as integer,top as integer,width as integer,height as integer) as picture",
                                  [](Inputs &in) {
                                      return std::vector<Value>{Value::integer(in.width / 3), Value::integer(in.height / 4),
                                                                Value::integer(in.width / 2 + 1), Value::integer(in.height / 2 + 1)};
                                  })},
        {"TransformColorsQRV",
         method("TransformColorsQRV(red as memoryblock, blue as memoryblock, green as memoryblock) as picture",
                [](Inputs &in) {
                    return std::vector<Value>{Value::object(in.red), Value::object(in.blue), Value::object(in.green)};
                })},
        {"CombinePicturesQRV", global("CombinePicturesQRV(red as picture, blue as picture, green as picture) as picture",
                                      [](Inputs &in) {
                                          return std::vector<Value>{Value::object(in.a), Value::object(in.b), Value::object(in.c)};
                                      })},
        {"BlendPicturesQRV",
         global("BlendPicturesQRV(source as picture, sourcepercent as double, dest as picture, destpercent as double) as picture",
                [](Inputs &in) {
                    return std::vector<Value>{Value::object(in.a), Value::real64(0.3), Value::object(in.b), Value::real64(0.7)};
                })},
        {"BlendPicturesWithMaskQRV",
         global("BlendPicturesWithMaskQRV(source as picture, dest as picture, mask as picture) as picture",
                [](Inputs &in) {
                    return std::vector<Value>{Value::object(in.a), Value::object(in.b), Value::object(in.c)};
                })},
        {"TintPictureQRV", global("TintPictureQRV(source as picture, GreyBase as color, SepiaBase as color) as picture",
                                  [](Inputs &in) {
                                      return std::vector<Value>{Value::object(in.a), Value::color(0x808080), Value::color(0xA07040)};
                                  })},
        {"CopyRGBtoMemoryblock",
         exportTo("CopyRGBtoMemoryblock(destination as memoryblock, offset as integer) as boolean",
                  [](const Ref &b, Inputs &) { return std::vector<Value>{Value::object(b), Value::integer(3)}; })},
        {"CopyARGBtoMemoryblock little",
         exportTo("CopyARGBtoMemoryblock(destination as memoryblock, offset as integer, LittleEndian as boolean, AlphaValue as integer) as boolean",
                  [](const Ref &b, Inputs &) {
                      return std::vector<Value>{Value::object(b), Value::integer(1), Value::boolean(true), Value::integer(77)};
                  })},
        {"CopyARGBtoMemoryblock big",
         exportTo("CopyARGBtoMemoryblock(destination as memoryblock, offset as integer, LittleEndian as boolean, AlphaValue as integer) as boolean",
                  [](const Ref &b, Inputs &) {
                      return std::vector<Value>{Value::object(b), Value::integer(0), Value::boolean(false), Value::integer(200)};
                  })},
        {"CopyRtoMemoryblock",
         exportTo("CopyRtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean",
                  [](const Ref &b, Inputs &) { return std::vector<Value>{Value::object(b), Value::integer(2), Value::integer(3)}; })},
        {"CopyGtoMemoryblock",
         exportTo("CopyGtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean",
                  [](const Ref &b, Inputs &) { return std::vector<Value>{Value::object(b), Value::integer(0), Value::integer(4)}; })},
        {"CopyGtoMemoryblock onto one byte",
         exportTo("CopyGtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean",
                  [](const Ref &b, Inputs &) { return std::vector<Value>{Value::object(b), Value::integer(9), Value::integer(0)}; }),
         false},  // every pixel writes the same byte, and the last one must win
        {"CopyBtoMemoryblock backwards",
         exportTo("CopyBtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean",
                  [](const Ref &b, Inputs &in) {
                      return std::vector<Value>{Value::object(b), Value::integer(in.width * in.height * 2 + 5), Value::integer(-2)};
                  })},
        {"PicturetoBinaryStringQRV",
         [](Host &host, Inputs &in) {
             Result r = host.callGlobal("PicturetoBinaryStringQRV(p as picture) as string", {Value::object(in.a)});
             return r.get() ? host.stringBytes(r.get()) : std::string("nil");
         }},
        {"BinaryStringtoPictureQRV",
         [](Host &host, Inputs &in) {
             Result s = host.callGlobal("PicturetoBinaryStringQRV(p as picture) as string", {Value::object(in.b)});
             Result r = host.callGlobal("BinaryStringtoPictureQRV(data as String) as Picture", {Value::object(s.object)});
             return pictureBytes(host, r.get());
         }},
        {"CountColorQRV",
         [](Host &host, Inputs &in) {
             std::string answer;
             for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x123456u})
                 answer += std::to_string(host.callMethod(in.a.get(), "CountColorQRV(col as color) as integer",
                                                          {Value::color(colour)}).integer()) + " ";
             return answer;
         }},
        {"CountColorsQRV",
         [](Host &host, Inputs &in) {
             Variable red, blue, green, count;
             host.callMethod(in.a.get(),
                             "CountColorsQRV(byref red as memoryblock, byref blue as memoryblock, byref green as memoryblock, byref count as integer)",
                             {Value::byref(red), Value::byref(blue), Value::byref(green), Value::byref(count)});
             std::string answer = std::to_string(count.integer());
             for (Variable *v : {&red, &blue, &green}) {
                 answer += blockBytes(host, v->object());
                 if (v->object())
                     host.release(v->object());
             }
             return answer;
         }},
        {"PictureMinMaxQRV",
         [](Host &host, Inputs &in) {
             Ref f = host.newInstance("PictureMinMaxQRV");
             std::string answer =
                 std::to_string(host.callMethod(f.get(), "FindAll(p as picture) as boolean", {Value::object(in.a)}).boolean());
             for (const char *quantity : MIN_MAX_FIELDS)
                 for (const char *field : {"MaxX", "MaxY", "Max", "MinX", "MinY", "Min"})
                     answer += " " + std::to_string(host.getProperty(f.get(), std::string(quantity) + field).integer());
             return answer;
         }},
        {"PictureMatrixQRV", filterRun("PictureMatrixQRV", matrix5, "Run as boolean")},
        {"PictureMatrixQRV RunRGB region",
         filterRun("PictureMatrixQRV",
                   [](Host &host, void *f) {
                       matrix5(host, f);
                       region(host, f, 1, 2, 30, 40);
                   },
                   "RunRGB(red as boolean, green as boolean, blue as boolean) as boolean",
                   {Value::boolean(true), Value::boolean(false), Value::boolean(true)})},
        {"PictureMatrix3DQRV", filterRun("PictureMatrix3DQRV", matrix3d, "Run as boolean")},
        {"PictureMatrix3DQRV region", filterRun("PictureMatrix3DQRV",
                                                [](Host &host, void *f) {
                                                    matrix3d(host, f);
                                                    region(host, f, 2, 1, 20, 50);
                                                },
                                                "Run as boolean")},
        {"PictureLut3DQRV", filterRun("PictureLut3DQRV", lut3d, "Run as boolean")},
        {"PictureSepiaQRV", filterRun("PictureSepiaQRV", sepia, "Run as boolean")},
        {"PictureSepiaQRV region", filterRun("PictureSepiaQRV",
                                             [](Host &host, void *f) {
                                                 sepia(host, f);
                                                 region(host, f, 0, 3, 9, 0);
                                             },
                                             "Run as boolean")},
        {"PictureConvolutionQRV", filterRun("PictureConvolutionQRV", convolution, "Run(channels as integer) as boolean",
                                            {Value::integer(7)})},
        {"PictureConvolutionQRV red and blue", filterRun("PictureConvolutionQRV", convolution,
                                                         "Run(channels as integer) as boolean", {Value::integer(5)})},
    };
    for (double angle : {30.0, 100.5, 200.25, 300.0, 0.7})
        ops.push_back({"RotateQRV " + std::to_string(angle),
                       method("RotateQRV(angle as double,background as color) as picture", [angle](Inputs &) {
                           return std::vector<Value>{Value::real64(angle), Value::color(0x7F123456)};
                       })});
    return ops;
}

// Sizes: single columns and rows, pictures of fewer rows (or columns) than threads, and
// odd sizes that leave bands of unequal height.
struct Size {
    int32_t width, height;
};
const Size kSizes[] = {{1, 301}, {257, 1}, {2, 3}, {5, 2}, {37, 23}, {131, 67}};

// Every operation's answer on every size, in order, with the plug-in loaded at `threads`.
// `around` runs each call (Linux: with its checks of the stand-in).
using Call = std::function<std::string()>;
using Around = std::function<std::string(const Call &call, const Operation &op, const Size &size)>;

// `idle`: the workers' idle time (QRV_THREAD_IDLE), or null for the default.
std::vector<std::string> answers(int threads, const Around &around = nullptr, const char *idle = nullptr)
{
    std::string count = std::to_string(threads);
    setEnvironment("QRV_THREADS", count.c_str());
    setEnvironment("QRV_THREAD_COST", "0");
    setEnvironment("QRV_THREAD_IDLE", idle);
    std::vector<std::string> all;
    {
        Host host;
        host.load(test::plugin("QRVPicture"));
        setEnvironment("QRV_THREADS", nullptr);
        setEnvironment("QRV_THREAD_COST", nullptr);
        setEnvironment("QRV_THREAD_IDLE", nullptr);
        std::vector<Operation> ops = operations();
        unsigned seed = 1;
        for (const Size &size : kSizes) {
            Inputs in = makeInputs(host, size.width, size.height, seed++);
            for (const Operation &op : ops) {
                Call call = [&] { return op.run(host, in); };
                all.push_back(around ? around(call, op, size) : call());
            }
        }
        EXPECT_TRUE(host.violations().empty()) << test::auditText(host);
    }
    return all;
}

// Names the operations and sizes whose answers differ.
void expectSameAnswers(const std::vector<std::string> &expected, const std::vector<std::string> &got)
{
    std::vector<Operation> ops = operations();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const Size &size = kSizes[i / ops.size()];
        EXPECT_TRUE(got[i] == expected[i]) << ops[i % ops.size()].name << " on " << size.width << "x" << size.height
                                           << " differs from its answer on one thread";
    }
}

}

TEST(ThreadedPixels, EveryOperationAnswersTheSameOnAnyNumberOfThreads)
{
    std::vector<std::string> single = answers(1);
    for (int threads : {2, 3, 7, 16}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        expectSameAnswers(single, answers(threads));
    }
}

#if !defined(_WIN32)
namespace {

// Waits, up to a generous limit, until no worker of any library runs (every pool leaves
// within its idle time); whether none does.
bool noThreadsRunning()
{
    for (int i = 0; i < 20000 && qrvwinLiveThreads() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return qrvwinLiveThreads() == 0;
}

}

// Every operation starts threads on the larger pictures (so that the test above compares
// threaded answers) unless it must not. The workers leave as soon as their job is done
// (idle time 0), so that each call, made once none runs, starts the threads it uses.
TEST(ThreadedPixels, OperationsStartThreadsUnlessTheyMustNot)
{
    std::vector<std::string> unthreaded, threaded;
    answers(7, [&](const Call &call, const Operation &op, const Size &size) {
        EXPECT_TRUE(noThreadsRunning());
        unsigned long before = qrvwinCallCount("CreateThread");
        std::string answer = call();
        bool started = qrvwinCallCount("CreateThread") != before;
        std::string where = op.name + " on " + std::to_string(size.width) + "x" + std::to_string(size.height);
        if (size.width > 8 && size.height > 8 && op.threaded && !started)
            unthreaded.push_back(where);
        if (!op.threaded && started)
            threaded.push_back(where);
        return answer;
    }, "0");
    for (const std::string &where : unthreaded)
        ADD_FAILURE() << where << " ran on the calling thread alone";
    for (const std::string &where : threaded)
        ADD_FAILURE() << where << " started threads";
}

// A thread that cannot be started changes no answer: the first, or the third, of every
// call's threads is refused (each call starting its own, as above).
TEST(ThreadedPixels, ThreadsThatCannotStartChangeNoAnswer)
{
    std::vector<std::string> single = answers(1);
    for (unsigned failing : {1u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "thread " << failing << " of each call refused");
        expectSameAnswers(single, answers(7, [failing](const Call &call, const Operation &, const Size &) {
                              EXPECT_TRUE(noThreadsRunning());
                              qrvwinFailNth("CreateThread", failing);
                              std::string answer = call();
                              qrvwinFailNth("CreateThread", 0);
                              return answer;
                          }, "0"));
    }
}
#endif

namespace {

// Whether the library that holds `address` is loaded.
bool loaded(void *address)
{
#if defined(_WIN32)
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(address), &module) != 0;
#else
    Dl_info info;
    return dladdr(address, &info) != 0;
#endif
}

}

// The host unloads the library while its workers wait for the next job: their references
// keep it loaded until they leave, and then it goes, with no worker left behind.
TEST(ThreadedPixels, WorkersKeepTheLibraryLoadedUntilTheyLeave)
{
    setEnvironment("QRV_THREAD_COST", "0");
    setEnvironment("QRV_THREAD_IDLE", "300");
    void *entry = nullptr;
    {
        Host host;
        Plugin &plugin = host.load(test::plugin("QRVPicture"));
        setEnvironment("QRV_THREAD_COST", nullptr);
        setEnvironment("QRV_THREAD_IDLE", nullptr);
        entry = plugin.main;
        Inputs in = makeInputs(host, 131, 67, 5);
#if !defined(_WIN32)
        unsigned long before = qrvwinCallCount("CreateThread");
#endif
        Result r = host.callMethod(in.a.get(), "Rotate90QRV as picture");
        ASSERT_TRUE(r.get());
#if !defined(_WIN32)
        ASSERT_NE(qrvwinCallCount("CreateThread"), before) << "no worker was started";
        EXPECT_NE(qrvwinModuleReferencesTo(plugin.main), 0u) << "no worker holds the library";
#endif
    }
    EXPECT_TRUE(loaded(entry)) << "the library went while its workers still waited in it";
    bool gone = false;
    for (int i = 0; i < 20000 && !gone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
#if defined(_WIN32)
        gone = !loaded(entry);
#elif defined(__SANITIZE_ADDRESS__)
        gone = qrvwinModuleReferencesTo(entry) == 0;  // the sanitized host keeps every copy mapped
#else
        gone = !loaded(entry);  // and so no reference to it is left
#endif
    }
    EXPECT_TRUE(gone) << "the library stayed loaded after its workers' idle time";
#if !defined(_WIN32)
    EXPECT_TRUE(noThreadsRunning());
#endif
}
