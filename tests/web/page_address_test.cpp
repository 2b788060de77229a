/*
 * Exercises the reading of the page's address in its three stages. ReadAddress turns a query
 * string into a PageAddress, or into an error naming the first bad value. RunSettings merges that
 * address with stored SaverSettings. PlanField sizes the field from the address, those settings,
 * the picture's size and the layout box. The PlanField cases chain all three, as a page run would.
 */
#include "web/page_address.h"

#include <gtest/gtest.h>

#include <string>

namespace vermix::web {
namespace {

TEST(ReadAddress, TakesTheValuesOfAReproducibleRun) {
    // A leading '?' is accepted. Bare flags such as turbo and show read as set, and black=1 and
    // sound=0 read as on and off.
    const AddressReading reading = ReadAddress("?seed=45296789&size=640x480&ticks=150&turbo&black=1&sound=0&show");
    ASSERT_EQ(reading.error, "");
    const PageAddress& a = reading.address;
    EXPECT_EQ(a.seed, 45296789u);
    ASSERT_TRUE(a.size);
    EXPECT_EQ(a.size->width, 640);
    EXPECT_EQ(a.size->height, 480);
    EXPECT_EQ(a.ticks, 150);
    EXPECT_EQ(a.turbo, true);
    EXPECT_EQ(a.black, true);
    EXPECT_EQ(a.sound, false);
    EXPECT_TRUE(a.show);
    EXPECT_EQ(a.picture, "");
}

TEST(ReadAddress, DecodesAsABrowserDoes) {
    // Both %20 and + decode to a space, and %2F to a slash inside the value. %73 decodes to 's',
    // so the name is seed. The bad escape %zz under the unknown name x, and the unknown
    // utm_source, are no error.
    const AddressReading reading = ReadAddress("picture=my%20pictures/a+b%2Fc.png&%73eed=1&x=%zz&utm_source=mail");
    ASSERT_EQ(reading.error, "");
    EXPECT_EQ(reading.address.picture, "my pictures/a b/c.png");
    EXPECT_EQ(reading.address.seed, 1u) << "an escaped name is the name";
    EXPECT_FALSE(reading.address.turbo) << "silent on what it does not give";
}

TEST(ReadAddress, NamesTheFirstBadValue) {
    struct Case {
        const char* query;
        const char* error;
    };
    // Each query is paired with its exact message. In the mixed case, ticks=1 is fine and both
    // size and seed are bad, but only the size error, the first in the query, is expected. An
    // empty seed is out of range, not absent.
    const Case cases[] = {
        {"size=0x0", "malformed size '0x0': W and H must be whole numbers from 1 to 16384"},
        {"size=640", "malformed size '640': expected WxH, e.g. 1024x768"},
        {"seed=abc", "seed out of range 'abc': milliseconds of the day, 0 to 86399999"},
        {"seed=86400000", "seed out of range '86400000': milliseconds of the day, 0 to 86399999"},
        {"seed=", "seed out of range '': milliseconds of the day, 0 to 86399999"},
        {"ticks=-1", "malformed ticks '-1': a whole number from 0 to 2147483647"},
        {"ticks=1&size=0x0&seed=abc", "malformed size '0x0': W and H must be whole numbers from 1 to 16384"},
        {"seed=1&seed=2", "repeated 'seed'"},
        {"turbo=yes", "turbo takes no value, or 1 or 0; got 'yes'"},
        {"picture=", "empty picture address: picture=ADDRESS of a PNG or JPEG"},
        {"black&picture=a.png", "black and picture= together: the run is over black or over a picture, not both"},
        // Control characters from the address are shown, not obeyed.
        {"seed=1%0A2", "seed out of range '1\\n2': milliseconds of the day, 0 to 86399999"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadAddress(c.query).error, c.error) << c.query;
    // The conflict is with black turned on, not with the name black being present.
    EXPECT_EQ(ReadAddress("black=0&picture=a.png").error, "") << "black=0 is no black";
}

TEST(RunSettings, ASeededAddressAloneDecides) {
    // With seed=1, Desktop comes on and Turbo and Sound go off, whatever the stored settings hold.
    const SaverSettings stored{false, true, true};
    const SaverSettings seeded = RunSettings(ReadAddress("seed=1").address, stored);
    EXPECT_TRUE(seeded.Desktop);
    EXPECT_FALSE(seeded.Turbo);
    EXPECT_FALSE(seeded.Sound);
    // Without a seed, the address overrides only what it names: turbo=0 turns Turbo off, while
    // Sound keeps its stored value.
    const SaverSettings live = RunSettings(ReadAddress("turbo=0&size=10x10").address, stored);
    EXPECT_FALSE(live.Desktop);
    EXPECT_FALSE(live.Turbo) << "the address's over the stored";
    EXPECT_TRUE(live.Sound);
    EXPECT_TRUE(RunSettings(ReadAddress("picture=a.png").address, stored).Desktop) << "a picture asked for is shown";
    // Black in a seeded address turns Desktop off.
    EXPECT_FALSE(RunSettings(ReadAddress("seed=1&black").address, stored).Desktop);
}

TEST(PlanField, SizesTheFieldAsVermixRenderWould) {
    struct Case {
        const char* query;
        PictureSize picture;
        int width, height;
        bool asIs;
        std::string error;
    };
    // The layout box a live run fills: 900x675.
    const PictureSize box{900, 675};
    const Case cases[] = {
        // Live: the box, the picture scaled unless it fits it exactly.
        {"", {1024, 768}, 900, 675, false, ""},
        {"", {900, 675}, 900, 675, true, ""},
        {"size=320x200", {1024, 768}, 320, 200, false, ""},
        // Seeded: the picture's own size, or the size given, which it must fit.
        {"seed=5", {1024, 768}, 1024, 768, true, ""},
        {"seed=5&black", {0, 0}, 1024, 768, false, ""},
        {"seed=5&black&size=33x17", {0, 0}, 33, 17, false, ""},
        {"seed=5&size=640x480", {1024, 768}, 640, 480, false,
         "the page's picture is 1024x768, expected 640x480: a seeded run takes its picture as it is (add black, "
         "or a picture of that size)"},
        {"seed=5&size=640x480&picture=p.png", {640, 481}, 640, 480, false,
         "picture 'p.png' is 640x481, expected 640x480: a seeded run takes its picture as it is (add black, or a "
         "picture of that size)"},
    };
    // Worked example: with no seed, a 1024x768 picture is scaled into 900x675. With seed=5 the
    // same picture keeps 1024x768 and is taken as is.
    for (const Case& c : cases) {
        const PageAddress address = ReadAddress(c.query).address;
        // Empty stored settings, so only the address shapes the settings passed to PlanField.
        const FieldPlan plan = PlanField(address, RunSettings(address, {}), c.picture, box);
        EXPECT_EQ(plan.error, c.error) << c.query;
        EXPECT_EQ(plan.width, c.width) << c.query;
        EXPECT_EQ(plan.height, c.height) << c.query;
        EXPECT_EQ(plan.pictureAsIs, c.asIs) << c.query;
    }
    // A box with no room (a page laid out zero wide) is said, not run.
    EXPECT_EQ(PlanField({}, {}, {1024, 768}, {0, 0}).error, "no room for the saver: a field of 0x0 pixels");
}

}  // namespace
}  // namespace vermix::web
