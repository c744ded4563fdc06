// The five filter classes as the host receives them: their place among the picture
// library's records, every row in table order with its storage, the declared instance size,
// and Close running the destructor's own function.
#include "tests/picture/filter_fixture.h"

#include <algorithm>

using namespace qrv;
using namespace qrv::test;

namespace {

// One row of a class table. `offset` is the field of a direct property, -1 for accessors;
// for methods `setter` says whether the row has an assignment form.
struct Row {
    Member::Kind kind;
    const char *declaration;
    int32_t offset;
    bool setter;
};

Row direct(const char *d, int32_t offset) { return {Member::Property, d, offset, true}; }
Row accessors(const char *d) { return {Member::Property, d, -1, true}; }
Row method(const char *d, bool setter = false) { return {Member::Method, d, 0, setter}; }

struct ClassCase {
    const char *name;
    uint32_t size;
    std::vector<Row> rows;
};

std::vector<Row> withRegion(std::vector<Row> before, std::vector<Row> after)
{
    std::vector<Row> rows = std::move(before);
    // Registered MaxX, MinX, MaxY, MinY, over fields laid out MinX, MinY, MaxX, MaxY.
    for (Row r : {direct("MaxX as Integer", 16), direct("MinX as Integer", 8), direct("MaxY as Integer", 20),
                  direct("MinY as Integer", 12)})
        rows.push_back(r);
    rows.insert(rows.end(), after.begin(), after.end());
    return rows;
}

const Row kSource = direct("SourcePicture as Picture", 0);
const Row kDestination = direct("DestinationPicture as Picture", 4);

const ClassCase kClasses[] = {
    {"PictureSepiaQRV", 64,
     withRegion({kSource, kDestination},
                {direct("SepiaRed as Integer", 24), direct("SepiaGreen as Integer", 28),
                 direct("SepiaBlue as Integer", 32), accessors("FactorRed as Double"),
                 accessors("FactorBlue as Double"), accessors("FactorGreen as Double"), method("Close"),
                 method("Run as boolean")})},
    {"PictureConvolutionQRV", 336,
     {kSource, kDestination, direct("ValueCount as Integer", 8), method("Close"),
      method("Run(channels as integer) as boolean"), method("Ver(index as integer) as double", true),
      method("Hor(index as integer) as double", true)}},
    {"PictureLut3DQRV", 139992,
     withRegion({kSource, kDestination},
                {method("Close"), method("Run as boolean"),
                 method("Table(r as integer, g as integer, b as integer, x as integer) as double", true)})},
    {"PictureMatrixQRV", 144,
     withRegion({kSource, kDestination, direct("Displacement as Integer", 24), accessors("ScaleFactor as Double")},
                {method("Close"), method("Run as boolean"),
                 method("RunRGB(red as boolean, green as boolean, blue as boolean) as boolean"),
                 method("Matrix(x as integer, y as integer) as integer", true)})},
    {"PictureMatrix3DQRV", 224,
     withRegion({kSource, kDestination},
                {method("Close"), method("Run as boolean"),
                 method("Matrix(x as integer, y as integer) as double", true)})},
};

class FilterRegistration : public FilterFixture {};

TEST_F(FilterRegistration, EveryRowIsWhereTheHostExpectsIt)
{
    for (const ClassCase &c : kClasses) {
        SCOPED_TRACE(c.name);
        const Record *r = host.findRecord(c.name);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->kind, Record::Class);
        EXPECT_EQ(r->superName, "");
        EXPECT_EQ(r->dataSize, c.size);
        ASSERT_TRUE(r->classDefinition);
        EXPECT_TRUE(r->classDefinition->constructor);
        ASSERT_TRUE(r->classDefinition->destructor);
        ASSERT_EQ(r->members.size(), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const Row &want = c.rows[i];
            const Member &got = r->members[i];
            SCOPED_TRACE(want.declaration);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.declaration, want.declaration);
            if (want.kind == Member::Property) {
                ASSERT_TRUE(got.property);
                bool isDirect = got.property->getter == QRV_DIRECT;
                EXPECT_EQ(isDirect, want.offset >= 0);
                if (want.offset >= 0) {
                    EXPECT_EQ(got.property->setter, QRV_DIRECT);
                    EXPECT_EQ(got.property->parameter, static_cast<uint32_t>(want.offset));
                } else {
                    EXPECT_TRUE(got.property->getter && got.property->setter);
                }
            } else {
                EXPECT_EQ(got.setter != nullptr, want.setter);
                if (got.declaration == "Close") {
                    EXPECT_EQ(got.function, r->classDefinition->destructor) << "Close is the destructor";
                }
            }
        }
    }
}

TEST_F(FilterRegistration, ClassesComeInTheirOrder)
{
    // Sepia, convolution and lookup table open the sequence; the two matrix classes follow
    // the palette, and all five come before the host-class extensions.
    const Plugin &p = *host.plugins().back();
    std::vector<std::string> names;
    for (const Registration &r : p.order)
        if (r.record)
            names.push_back(r.record->name);
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"PictureSepiaQRV", "PictureConvolutionQRV", "PictureLut3DQRV"}));
    auto at = [&](const char *n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    EXPECT_EQ(at("PictureMatrix3DQRV"), at("PictureMatrixQRV") + 1);
    EXPECT_LT(at("PictureMatrix3DQRV"), at("Picture"));
    if (std::find(names.begin(), names.end(), "PaletteQRV") != names.end())
        EXPECT_EQ(at("PictureMatrixQRV"), at("PaletteQRV") + 1);
    else
        EXPECT_EQ(at("PictureMatrixQRV"), 3);
}

}  // namespace
