// The operations the bench times, their inputs and their OpenCV peers (see bench.h).
#include "bench/bench.h"

#include "host/pictures.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <random>

namespace bench {

const std::vector<Size> kSizes = {{64, 64}, {256, 256}, {1024, 1024}, {1920, 1080}, {4096, 4096}};
const Size kHostSize = {4096, 4096};

std::string Size::label() const
{
    return width == height ? std::to_string(width) : std::to_string(width) + "x" + std::to_string(height);
}

std::string Size::title() const { return std::to_string(width) + " × " + std::to_string(height); }

size_t stringBytes(Size size) { return size.pixels() * 3 + 40; }

namespace {

std::vector<uint32_t> randomWords(Size size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> words(size.pixels());
    for (auto &w : words)
        w = random();
    return words;
}

cv::Mat matOf(const std::vector<uint32_t> &words, Size size)
{
    cv::Mat m(size.height, size.width, CV_8UC4);
    std::memcpy(m.data, words.data(), words.size() * 4);
    return m;
}

// Filter instances: the source picture and the coefficients are set through the members
// a program uses.
void setSource(qrv::Host &host, void *self, Inputs &in) { host.setProperty(self, "SourcePicture", Value::object(in.picture)); }

const int kBinomial[5] = {1, 4, 6, 4, 1};  // the 5-tap kernel every filter uses, / 16

void setupMatrix(qrv::Host &host, void *self, Inputs &in)
{
    setSource(host, self, in);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            host.callSetter(self, "Matrix(x as integer, y as integer) as integer", {Value::integer(x), Value::integer(y)},
                            Value::integer(kBinomial[x] * kBinomial[y]));
    host.setProperty(self, "ScaleFactor", Value::real64(1.0 / 256));
}

const double kColourMatrix[3][3] = {{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}};

void setupMatrix3D(qrv::Host &host, void *self, Inputs &in)
{
    setSource(host, self, in);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            host.callSetter(self, "Matrix(x as integer, y as integer) as double", {Value::integer(x), Value::integer(y)},
                            Value::real64(kColourMatrix[y][x]));
}

void setupConvolution(qrv::Host &host, void *self, Inputs &in)
{
    setSource(host, self, in);
    host.setProperty(self, "ValueCount", Value::integer(5));
    for (int k = 0; k < 5; ++k) {
        host.callSetter(self, "Hor(index as integer) as double", {Value::integer(k)}, Value::real64(kBinomial[k] / 16.0));
        host.callSetter(self, "Ver(index as integer) as double", {Value::integer(k)}, Value::real64(kBinomial[k] / 16.0));
    }
}

// An identity table, slightly darkened so that the interpolation has work to do.
void setupLut3D(qrv::Host &host, void *self, Inputs &in)
{
    setSource(host, self, in);
    for (int r = 0; r < 18; ++r)
        for (int g = 0; g < 18; ++g)
            for (int b = 0; b < 18; ++b)
                for (int x = 0; x < 3; ++x)
                    host.callSetter(self, "Table(r as integer, g as integer, b as integer, x as integer) as double",
                                    {Value::integer(r), Value::integer(g), Value::integer(b), Value::integer(x)},
                                    Value::real64(0.9 * 17 * (x == 0 ? r : x == 1 ? g : b)));
}

void setupSepia(qrv::Host &host, void *self, Inputs &in)
{
    setSource(host, self, in);
    host.setProperty(self, "SepiaRed", Value::integer(40));
    host.setProperty(self, "SepiaGreen", Value::integer(20));
    host.setProperty(self, "SepiaBlue", Value::integer(-20));
}

cv::Mat binomialKernel2D()
{
    cv::Mat k(5, 5, CV_32F);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            k.at<float>(y, x) = float(kBinomial[x] * kBinomial[y]) / 256.0f;
    return k;
}

cv::Mat binomialKernel1D()
{
    cv::Mat k(5, 1, CV_32F);
    for (int i = 0; i < 5; ++i)
        k.at<float>(i) = float(kBinomial[i]) / 16.0f;
    return k;
}

std::vector<Value> none(Inputs &) { return {}; }
std::vector<Value> picture(Inputs &in) { return {Value::object(in.picture)}; }

const cv::Mat &src(Inputs &in) { return in.mat; }

// RotateQRV's peer: the picture turned 30 degrees about its centre onto a target that
// holds all of it, the corners in the background colour.
void warpAffine30(Inputs &in, cv::Mat &d)
{
    double r = 30.0 * M_PI / 180.0;
    double w = in.size.width, h = in.size.height;
    int width = int(std::cos(r) * w + std::sin(r) * h) + 1;
    int height = int(std::sin(r) * w + std::cos(r) * h) + 1;
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(float(w / 2), float(h / 2)), 30.0, 1.0);
    m.at<double>(0, 2) += (width - w) / 2.0;
    m.at<double>(1, 2) += (height - h) / 2.0;
    cv::warpAffine(src(in), d, m, cv::Size(width, height), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(0x56, 0x34, 0x12, 0));
}

cv::Size enlarged(const Inputs &in) { return cv::Size(in.size.width * 3 / 2, in.size.height * 3 / 2); }
cv::Size halved(const Inputs &in) { return cv::Size(in.size.width / 2, in.size.height / 2); }

void calcHist3(Inputs &in, cv::Mat &d)
{
    int channels[3] = {0, 1, 2};
    int histSize[] = {256};
    float range[] = {0, 256};
    const float *ranges[] = {range};
    for (int c = 0; c < 3; ++c)
        cv::calcHist(&in.mat, 1, &channels[c], cv::Mat(), d, 1, histSize, ranges);
}

Args reals(std::vector<double> v)
{
    return [v](Inputs &) {
        std::vector<Value> args;
        for (double d : v)
            args.push_back(Value::real64(d));
        return args;
    };
}

Args exportArgs(std::vector<Value> rest)
{
    return [rest](Inputs &in) {
        std::vector<Value> args{Value::object(in.exportBlock)};
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    };
}

const Bound COMPUTE = Bound::Compute, MEMORY = Bound::Memory;

}

std::vector<Operation> operations()
{
    const char *scale = "ScaleQRV(width as integer, height as integer, AntiAlias as boolean) as picture";
    return {
        {"Rotate90QRV", "Picture", "Rotate90QRV as picture", none, MEMORY,
         {{"cv::rotate 90", [](Inputs &in, cv::Mat &d) { cv::rotate(src(in), d, cv::ROTATE_90_COUNTERCLOCKWISE); }, true}},
         nullptr, "q = p.Rotate90QRV"},
        {"Rotate180QRV", "Picture", "Rotate180QRV as picture", none, MEMORY,
         {{"cv::rotate 180", [](Inputs &in, cv::Mat &d) { cv::rotate(src(in), d, cv::ROTATE_180); }, true}}, nullptr,
         "q = p.Rotate180QRV"},
        {"Rotate270QRV", "Picture", "Rotate270QRV as picture", none, MEMORY,
         {{"cv::rotate 270", [](Inputs &in, cv::Mat &d) { cv::rotate(src(in), d, cv::ROTATE_90_CLOCKWISE); }, true}},
         nullptr, "q = p.Rotate270QRV"},
        {"HMirrorQRV", "Picture", "HMirrorQRV as picture", none, MEMORY,
         {{"cv::flip 1", [](Inputs &in, cv::Mat &d) { cv::flip(src(in), d, 1); }, true}}, nullptr, "q = p.HMirrorQRV"},
        {"VMirrorQRV", "Picture", "VMirrorQRV as picture", none, MEMORY,
         {{"cv::flip 0", [](Inputs &in, cv::Mat &d) { cv::flip(src(in), d, 0); }, true}}, nullptr, "q = p.VMirrorQRV"},
        {"CloneQRV", "Picture", "CloneQRV as picture", none, Bound::Host, {}, nullptr, "q = p.CloneQRV"},
        {"RotateQRV 30", "Picture", "RotateQRV(angle as double,background as color) as picture",
         [](Inputs &) { return std::vector<Value>{Value::real64(30.0), Value::color(0x123456)}; }, COMPUTE,
         {{"cv::warpAffine linear", warpAffine30}}, nullptr, "q = p.RotateQRV(30, &h123456)"},
        {"ScaleQRV half", "Picture", scale,
         [](Inputs &in) {
             return std::vector<Value>{Value::integer(in.size.width / 2), Value::integer(in.size.height / 2), Value::boolean(false)};
         },
         MEMORY,
         {{"cv::resize INTER_AREA", [](Inputs &in, cv::Mat &d) { cv::resize(src(in), d, halved(in), 0, 0, cv::INTER_AREA); }}},
         nullptr, "q = p.ScaleQRV(p.Width \\ 2, p.Height \\ 2, False)"},
        // The enlargement takes two taps per axis (A = 0): INTER_LINEAR takes as many,
        // INTER_CUBIC four.
        {"ScaleQRV 1.5x cubic", "Picture", scale,
         [](Inputs &in) {
             return std::vector<Value>{Value::integer(in.size.width * 3 / 2), Value::integer(in.size.height * 3 / 2),
                                       Value::boolean(true)};
         },
         COMPUTE,
         {{"cv::resize INTER_LINEAR", [](Inputs &in, cv::Mat &d) { cv::resize(src(in), d, enlarged(in), 0, 0, cv::INTER_LINEAR); }},
          {"cv::resize INTER_CUBIC", [](Inputs &in, cv::Mat &d) { cv::resize(src(in), d, enlarged(in), 0, 0, cv::INTER_CUBIC); }}},
         nullptr, "q = p.ScaleQRV((p.Width * 3) \\ 2, (p.Height * 3) \\ 2, True)"},
        {"ChangeBrightnessLinearQRV", "Picture", "ChangeBrightnessLinearQRV(x as double) as picture", reals({0.8}), MEMORY,
         {}, nullptr, "q = p.ChangeBrightnessLinearQRV(0.8)"},
        {"ChangeBrightnessAbsoluteQRV", "Picture", "ChangeBrightnessAbsoluteQRV(x as double) as picture", reals({20.0}),
         MEMORY, {}, nullptr, "q = p.ChangeBrightnessAbsoluteQRV(20.0)"},
        {"ChangeContrastQRV", "Picture", "ChangeContrastQRV(x as double) as picture", reals({1.3}), MEMORY, {}, nullptr,
         "q = p.ChangeContrastQRV(1.3)"},
        {"ChangeCustomQRV", "Picture", "ChangeCustomQRV(a as double, b as double) as picture", reals({1.1, -10.0}), MEMORY,
         {}, nullptr, "q = p.ChangeCustomQRV(1.1, -10.0)"},
        {"TintPictureQRV", nullptr, "TintPictureQRV(source as picture, GreyBase as color, SepiaBase as color) as picture",
         [](Inputs &in) { return std::vector<Value>{Value::object(in.picture), Value::color(0x808080), Value::color(0xA07040)}; },
         MEMORY, {}, nullptr, "q = TintPictureQRV(p, &h808080, &hA07040)"},
        {"BlendPicturesQRV", nullptr,
         "BlendPicturesQRV(source as picture, sourcepercent as double, dest as picture, destpercent as double) as picture",
         [](Inputs &in) {
             return std::vector<Value>{Value::object(in.picture), Value::real64(0.3), Value::object(in.other), Value::real64(0.7)};
         },
         MEMORY, {{"cv::addWeighted", [](Inputs &in, cv::Mat &d) { cv::addWeighted(src(in), 0.3, in.otherMat, 0.7, 0.0, d); }}},
         nullptr, "q = BlendPicturesQRV(p, 0.3, o, 0.7)"},
        {"TransformColorsQRV", "Picture",
         "TransformColorsQRV(red as memoryblock, blue as memoryblock, green as memoryblock) as picture",
         [](Inputs &in) {
             return std::vector<Value>{Value::object(in.tables[0]), Value::object(in.tables[1]), Value::object(in.tables[2])};
         },
         MEMORY, {{"cv::LUT", [](Inputs &in, cv::Mat &d) { cv::LUT(src(in), in.lut, d); }}}, nullptr,
         "q = p.TransformColorsQRV(t1, t2, t3)"},
        {"CountColorsQRV", "Picture",
         "CountColorsQRV(byref red as memoryblock, byref blue as memoryblock, byref green as memoryblock, byref count as integer)",
         nullptr, MEMORY, {{"cv::calcHist x3", calcHist3}}, nullptr, "p.CountColorsQRV(r, bl, g, n)"},
        {"PicturetoBinaryStringQRV", nullptr, "PicturetoBinaryStringQRV(p as picture) as string", picture, MEMORY, {},
         nullptr, "x = PicturetoBinaryStringQRV(p)"},
        {"BinaryStringtoPictureQRV", nullptr, "BinaryStringtoPictureQRV(data as String) as Picture",
         [](Inputs &in) { return std::vector<Value>{Value::object(in.binaryString)}; }, MEMORY, {}, nullptr,
         "q = BinaryStringtoPictureQRV(s)"},
        {"PictureMatrixQRV 5x5", "PictureMatrixQRV", "Run as boolean", none, COMPUTE,
         {{"cv::filter2D 5x5",
           [](Inputs &in, cv::Mat &d) {
               static const cv::Mat k = binomialKernel2D();
               cv::filter2D(src(in), d, -1, k);
           }}},
         setupMatrix, "ok = f.Run"},
        {"PictureMatrix3DQRV", "PictureMatrix3DQRV", "Run as boolean", none, COMPUTE,
         {{"cv::transform",
           [](Inputs &in, cv::Mat &d) {
               cv::Mat m = cv::Mat::zeros(4, 4, CV_32F);
               for (int y = 0; y < 3; ++y)
                   for (int x = 0; x < 3; ++x)
                       m.at<float>(2 - y, 2 - x) = float(kColourMatrix[y][x]);  // red first here, blue first there
               cv::transform(src(in), d, m);
           }}},
         setupMatrix3D, "ok = f.Run"},
        {"PictureConvolutionQRV 5", "PictureConvolutionQRV", "Run(channels as integer) as boolean",
         [](Inputs &) { return std::vector<Value>{Value::integer(7)}; }, COMPUTE,
         {{"cv::sepFilter2D 5",
           [](Inputs &in, cv::Mat &d) {
               static const cv::Mat k = binomialKernel1D();
               cv::sepFilter2D(src(in), d, -1, k, k);
           }}},
         setupConvolution, "ok = f.Run(7)"},
        {"PictureLut3DQRV", "PictureLut3DQRV", "Run as boolean", none, COMPUTE, {}, setupLut3D, "ok = f.Run"},
        {"PictureSepiaQRV", "PictureSepiaQRV", "Run as boolean", none, MEMORY, {}, setupSepia, "ok = f.Run"},
        {"CopyRGBtoMemoryblock", "Picture", "CopyRGBtoMemoryblock(destination as memoryblock, offset as integer) as boolean",
         exportArgs({Value::integer(0)}), MEMORY, {}, nullptr, "ok = p.CopyRGBtoMemoryblock(m, 0)"},
        {"CopyARGBtoMemoryblock", "Picture",
         "CopyARGBtoMemoryblock(destination as memoryblock, offset as integer, LittleEndian as boolean, AlphaValue as integer) as boolean",
         exportArgs({Value::integer(0), Value::boolean(true), Value::integer(255)}), MEMORY, {}, nullptr,
         "ok = p.CopyARGBtoMemoryblock(m, 0, True, 255)"},
        {"CopyRtoMemoryblock", "Picture",
         "CopyRtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean",
         exportArgs({Value::integer(0), Value::integer(1)}), MEMORY, {}, nullptr, "ok = p.CopyRtoMemoryblock(m, 0, 1)"},
        {"CopyGtoMemoryblock", "Picture",
         "CopyGtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean",
         exportArgs({Value::integer(0), Value::integer(1)}), MEMORY, {}, nullptr, "ok = p.CopyGtoMemoryblock(m, 0, 1)"},
        {"CopyBtoMemoryblock", "Picture",
         "CopyBtoMemoryblock(destination as memoryblock, offset as integer, PixelByteSize as integer) as boolean",
         exportArgs({Value::integer(0), Value::integer(1)}), MEMORY, {}, nullptr, "ok = p.CopyBtoMemoryblock(m, 0, 1)"},
    };
}

void prepare(qrv::Host &host, Inputs &in, Size size)
{
    in.size = size;
    unsigned seed = unsigned(size.width * 7 + size.height);
    std::vector<uint32_t> a = randomWords(size, 1u + seed), b = randomWords(size, 2u + seed);
    in.picture = qrv::makePicture(host, size.width, size.height, a);
    in.other = qrv::makePicture(host, size.width, size.height, b);
    for (int i = 0; i < 3; ++i) {
        in.tables[i] = host.newMemoryBlock(256);
        unsigned char *t = host.memoryBlockData(in.tables[i].get());
        for (int v = 0; v < 256; ++v)
            t[v] = static_cast<unsigned char>(255 - v / (i + 1));
    }
    in.mat = matOf(a, size);
    in.otherMat = matOf(b, size);
    in.copyFrom.assign(size.bytes(), 1);
    in.copyTo.assign(size.bytes(), 2);
    in.fillTarget.assign(size.pixels(), 3);
    in.lut.create(1, 256, CV_8UC4);
    const int channel[3] = {2, 0, 1};  // the tables' order is red, blue, green
    for (int v = 0; v < 256; ++v) {
        for (int i = 0; i < 3; ++i)
            in.lut.at<cv::Vec4b>(0, v)[channel[i]] = host.memoryBlockData(in.tables[i].get())[v];
        in.lut.at<cv::Vec4b>(0, v)[3] = 0;
    }
    in.exportBlock = host.newMemoryBlock(int32_t(size.bytes()));
    if (const qrv::Member *writer = host.findGlobal("PicturetoBinaryStringQRV(p as picture) as string")) {
        qrv::Result r = host.call(*writer, nullptr, {Value::object(in.picture)});
        in.binaryString = std::move(r.object);
    }
}

}
