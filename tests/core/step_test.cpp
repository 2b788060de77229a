/*
 * Checks StepColony, which moves each active crawler one pixel per call and paints six pixels for
 * it, against exact write sequences, texture sampling, clamping, growth, turning and colony
 * growth. Each test places crawlers with Place and rigs the generator with StateBeforeDraw so the
 * next draw returns a chosen value. It then calls StepColony and inspects the RecordingSurface's
 * writes and the crawler records. As the cases show, a moving crawler below full length first
 * draws Random(500) for growth, then every crawler draws Random(3) for its turn, and a final
 * Random(64) decides whether the colony gains a crawler.
 */
#include "core/step.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/animation.h"
#include "test_support.h"

namespace vermix {
namespace {

using testing::PixelWrite;
using testing::RecordingSurface;
using testing::StateAfter;
using testing::StateBeforeDraw;

constexpr int kWidth = 1024, kHeight = 768;  // grid 512 x 384

class Step : public ::testing::Test {
protected:
    // The fixture's fixed clock makes StartAnimation build the same texture and colony on every
    // run.
    void SetUp() override { StartAnimation(animation, kWidth, kHeight, SaverSettings{}, clock); }

    // Puts crawler k (1-based) with its head at (x, y) heading `direction`,
    // its trail running straight left from the head and its tail beyond it
    // (bunched up at the left edge: no position is ever negative).
    CrawlerRecord& Place(int k, int x, int y, int direction, int length = 5) {
        // Only the fields set here are controlled; anything else keeps what StartAnimation gave
        // it.
        CrawlerRecord& crawler = animation.Crawlers[k - 1];
        crawler.HeadX = x;
        crawler.HeadY = y;
        crawler.TrailLength = length;
        // For x = 100 and length 5 the trail is 99, 98, 97, 96, 95 and the tail lands at 94; the
        // max keeps points near the left edge at column 0.
        for (int i = 0; i < length; ++i) Trail(crawler, i) = {std::max(x - 1 - i, 0), y};
        crawler.TailX = std::max(x - 1 - length, 0);
        crawler.TailY = y;
        crawler.Direction = static_cast<std::uint8_t>(direction);
        return crawler;
    }

    // Lets only crawler k take part, the ones before it parked out of the
    // way (they still step, six writes each, before it).
    std::vector<PixelWrite> WritesOf(int k) const {
        // Assumes every earlier crawler wrote exactly six pixels, so crawler k's writes are
        // entries 6(k-1) to 6k-1.
        return {surface.writes.begin() + 6 * (k - 1), surface.writes.begin() + 6 * k};
    }

    Colour TextureColour(int u, int v) const {
        // The texture holds palette indices, so this maps cell (u, v) through the flesh palette to
        // a colour.
        const PaletteEntry& e = TheFleshPalette()[animation.Texture->at(u, v)];
        return Rgb(e.red, e.green, e.blue);
    }

    // Fixed clock value so StartAnimation's result is repeatable.
    FixedClock clock{36000000};
    Animation animation;
    RecordingSurface surface;
};

TEST_F(Step, SixWritesInTheirOrder) {
    animation.ActiveCount = 1;
    Place(1, 100, 100, 4);
    // The growth draw returns 1; only a 0 grows the crawler.
    animation.random.state = StateBeforeDraw(500, 1);  // no growth
    StepColony(animation, surface);

    // The first two writes erase the old tail; then come the spot below the old head, the old
    // head, the new head, and the new tail.
    const std::vector<PixelWrite> expected = {
        {94, 100, TextureColour(94, 100)},  // the tail pair, from the texture
        {94, 101, TextureColour(94, 101)},
        {100, 101, kUnderBrown},  // below the old head
        {100, 100, kBodyCream},   // the old head
        {101, 100, kHeadWhite},   // the new head
        {95, 100, kBodyCream},    // the new tail: trail point 5 before the move
    };
    EXPECT_EQ(surface.writes, expected);
    const CrawlerRecord& crawler = animation.Crawlers[0];
    EXPECT_EQ(Trail(crawler, 0).x, 100);
    // Every trail point shifts one place toward the tail: point 0 takes the old head (100), and
    // point 4 takes the old point 3 (96).
    EXPECT_EQ(Trail(crawler, 4).x, 96);
    EXPECT_EQ(crawler.TrailLength, 5);
}

TEST_F(Step, TracksSampleTheTextureAtTheCrawlersOffset) {
    struct Case {
        int k, tx, ty, column, row;
    };
    // Per these cases the offset is k / 32: crawlers 1 to 31 add 0, 32 to 63 add 1, and 255 adds
    // 7. Column and row wrap at 512 and 384, so 1024 + 7 samples column 7.
    const Case cases[] = {
        {1, 95, 50, 95, 50},   {31, 95, 50, 95, 50},  {32, 95, 50, 96, 51}, {40, 95, 50, 96, 51},
        {255, 95, 50, 102, 57},  // offset 7
        {32, 511, 383, 0, 0},    // both wrap at the grid's size
        {224, 1024, 768, 519 % 512, 775 % 384},  // a tail out of sight still samples inside
    };
    for (const Case& c : cases) {
        // Each case starts from an empty record so WritesOf indexes this case's writes only.
        surface = {};
        animation.ActiveCount = c.k;
        CrawlerRecord& crawler = Place(c.k, 300, 300, 4);
        crawler.TailX = c.tx;
        crawler.TailY = c.ty;
        StepColony(animation, surface);
        const std::vector<PixelWrite> writes = WritesOf(c.k);
        EXPECT_EQ(writes[0], (PixelWrite{c.tx, c.ty, TextureColour(c.column, c.row)})) << c.k;
        // The second erased pixel is one row down, and its texture row wraps the same way.
        EXPECT_EQ(writes[1], (PixelWrite{c.tx, c.ty + 1, TextureColour(c.column, (c.row + 1) % 384)})) << c.k;
    }
}

TEST_F(Step, LaterCrawlersPutTheBackgroundBack) {
    // With 256 crawlers active, only crawler 256 reads the surface; crawlers 1 to 255 take the
    // erase colour from the texture instead.
    animation.ActiveCount = 256;
    CrawlerRecord& crawler = Place(256, 300, 300, 4);
    crawler.TailX = 40;
    crawler.TailY = 41;
    StepColony(animation, surface);
    EXPECT_EQ(surface.reads, (std::vector<PixelWrite>{{40, 41, 0}, {40, 42, 0}})) << "crawler 256 only";
    const std::vector<PixelWrite> writes = WritesOf(256);
    EXPECT_EQ(writes[0], (PixelWrite{40, 41, RecordingSurface::BackgroundAt(40, 41)}));
    EXPECT_EQ(writes[1], (PixelWrite{40, 42, RecordingSurface::BackgroundAt(40, 42)}));
}

TEST_F(Step, MovesOnePixelClampedToTheField) {
    struct Case {
        const char* what;
        int x, y, direction, nx, ny;
    };
    // Heads clamp to 0..kWidth and 0..kHeight inclusive, one column and one row past the visible
    // field; only the blocked axis stops, as the top-row up-left case shows.
    const Case cases[] = {
        {"up-left along the top row", 10, 0, 1, 9, 0},
        {"left from out of sight back into view", kWidth, 5, 8, kWidth - 1, 5},
        {"down-right onto the far bounds", kWidth - 1, kHeight - 1, 5, kWidth, kHeight},
        {"down-left at the left edge", 0, 10, 7, 0, 11},
        {"up", 7, 7, 2, 7, 6},
    };
    for (const Case& c : cases) {
        animation.ActiveCount = 1;
        Place(1, c.x, c.y, c.direction);
        animation.random.state = StateBeforeDraw(500, 1);
        StepColony(animation, surface);
        EXPECT_EQ(animation.Crawlers[0].HeadX, c.nx) << c.what;
        EXPECT_EQ(animation.Crawlers[0].HeadY, c.ny) << c.what;
        // The old head always becomes trail point 0, whether or not a move was clamped.
        EXPECT_EQ(Trail(animation.Crawlers[0], 0).x, c.x) << c.what;
    }
}

TEST_F(Step, ACrawlerAgainstTheEdgeStaysButStillPaintsAndTurns) {
    struct Case {
        const char* what;
        int x, y, direction;
    };
    const Case cases[] = {
        {"up on row 0", 50, 0, 2},
        {"up-left at the corner", 0, 0, 1},
        {"right when out of sight", kWidth, 20, 4},
        {"down on the far row", 30, kHeight, 6},
    };
    for (const Case& c : cases) {
        surface = {};
        animation.ActiveCount = 1;
        const CrawlerRecord before = Place(1, c.x, c.y, c.direction);
        // Any state works: the expected state is derived from it by the draws that happen.
        const std::uint32_t state = 99;
        animation.random.state = state;
        StepColony(animation, surface);
        const CrawlerRecord& after = animation.Crawlers[0];
        EXPECT_EQ(after.HeadX, before.HeadX) << c.what;
        EXPECT_EQ(after.HeadY, before.HeadY) << c.what;
        EXPECT_EQ(after.TailX, before.TailX) << c.what;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Trail(after, i), Trail(before, i)) << c.what;
        EXPECT_EQ(after.TrailLength, 5) << c.what;
        // A crawler that cannot move skips the growth draw even below full length, leaving only
        // the turn and colony draws.
        EXPECT_EQ(animation.random.state, StateAfter(state, {3, 64})) << c.what << ": no growth draw";
        ASSERT_EQ(surface.writes.size(), 6u) << c.what;
        EXPECT_EQ(surface.writes[4], (PixelWrite{c.x, c.y, kHeadWhite})) << c.what;
        // With no move, the head and tail are repainted in place.
        EXPECT_EQ(surface.writes[5], (PixelWrite{before.TailX, before.TailY, kBodyCream})) << c.what;
    }
}

TEST_F(Step, GrowingKeepsTheDroppedPointSoTheTailWaitsOneMove) {
    animation.ActiveCount = 1;
    Place(1, 200, 200, 4);  // tail (194, 200), trail point 5 at (195, 200)
    // A growth draw of 0 makes the trail one point longer.
    animation.random.state = StateBeforeDraw(500, 0);
    StepColony(animation, surface);
    const CrawlerRecord& crawler = animation.Crawlers[0];
    EXPECT_EQ(crawler.TrailLength, 6);
    EXPECT_EQ(crawler.TailX, 195);
    EXPECT_EQ(Trail(crawler, 5).x, 195);

    // The first step's turn draw may have changed the direction, so it is set back to right.
    animation.Crawlers[0].Direction = 4;
    animation.random.state = StateBeforeDraw(500, 1);
    StepColony(animation, surface);
    // The tail takes trail point 5 from before the move, which growth left at 195, so it does not
    // advance.
    EXPECT_EQ(crawler.TailX, 195) << "the tail stayed where it was";
    EXPECT_EQ(crawler.TrailLength, 6);
}

TEST_F(Step, FullLengthCrawlersDrawNoGrowthChance) {
    animation.ActiveCount = 1;
    // With length 100 the tail starts at 199; after the move it takes the old trail point 100 at
    // 200.
    Place(1, 300, 300, 4, 100);
    const std::uint32_t state = 5;
    animation.random.state = state;
    StepColony(animation, surface);
    EXPECT_EQ(animation.Crawlers[0].TrailLength, 100);
    EXPECT_EQ(animation.Crawlers[0].TailX, 200);
    EXPECT_EQ(animation.random.state, StateAfter(state, {3, 64}));
}

TEST_F(Step, TurnsOneStepEitherWayOrNone) {
    struct Case {
        int direction, draw, expected;
    };
    // The new direction is direction + draw - 1, wrapping within 1 to 8: 1 with draw 0 gives 8,
    // and 8 with draw 2 gives 1.
    const Case cases[] = {{1, 0, 8}, {1, 1, 1}, {1, 2, 2}, {8, 2, 1}, {8, 0, 7}, {5, 0, 4}, {5, 2, 6}};
    for (const Case& c : cases) {
        animation.ActiveCount = 1;
        Place(1, 300, 300, c.direction, 100);  // full length: the turn is the first draw
        animation.random.state = StateBeforeDraw(3, static_cast<std::uint32_t>(c.draw));
        StepColony(animation, surface);
        EXPECT_EQ(animation.Crawlers[0].Direction, c.expected) << c.direction << " " << c.draw;
    }
}

TEST_F(Step, TheColonyGrowsByOneAtATimeUpTo512) {
    // Every crawler is full length at a distinct spot, so each makes one turn draw only.
    for (int k = 1; k <= kColonySize; ++k) Place(k, 300 + k % 50, 300 + k / 50, 4, 100);
    struct Case {
        int active, expected;
    };
    for (const Case& c : {Case{1, 2}, Case{511, 512}, Case{512, 512}}) {
        surface = {};
        animation.ActiveCount = c.active;
        // Every crawler draws only its turn; the last draw decides.
        std::uint32_t state = StateBeforeDraw(64, 0);
        // Stepping back one draw per active crawler lines the final Random(64) up on 0, which adds
        // a crawler unless all 512 are active.
        for (int k = 0; k < c.active; ++k) state = testing::StateBefore(state);
        animation.random.state = state;
        StepColony(animation, surface);
        EXPECT_EQ(animation.ActiveCount, c.expected);
        EXPECT_EQ(surface.writes.size(), 6u * c.active) << "the new crawler waits for the next step";
    }
}

TEST_F(Step, AFreshCrawlersTailLeavesTheCentreOnItsSeventhMove) {
    std::vector<std::pair<int, int>> heads = {{animation.CentreX, animation.CentreY}};
    for (int move = 1; move <= 20; ++move) {
        StepColony(animation, surface);
        const CrawlerRecord& first = animation.Crawlers[0];
        heads.emplace_back(first.HeadX, first.HeadY);
        ASSERT_EQ(first.TrailLength, 5) << "this seed lets crawler 1 grow; pick another";
        // The tail sits at the centre for six moves, then trails the head by six moves: on move 7
        // it reaches the head of move 1.
        const auto expected = move <= 6 ? heads[0] : heads[move - 6];
        EXPECT_EQ(std::pair(first.TailX, first.TailY), expected) << "move " << move;
    }
}

TEST_F(Step, NothingHappensOnceTheTextureIsReleased) {
    ReleaseAnimation(animation);
    const std::uint32_t state = animation.random.state;
    StepColony(animation, surface);
    EXPECT_TRUE(surface.writes.empty());
    // A released animation neither paints nor draws from the generator.
    EXPECT_EQ(animation.random.state, state);
}

TEST(StepFields, AnyFieldSizeStaysInsideTheTexture) {
    // Sanitizer builds turn any access outside the grid into a failure.
    struct Size {
        int width, height;
    };
    // The sizes include empty fields, a single pixel and fields larger than the texture grid.
    for (const Size size : {Size{0, 0}, Size{0, 100}, Size{100, 0}, Size{1, 1}, Size{3, 2}, Size{2049, 1537},
                            Size{8192, 8192}}) {
        FixedClock clock(500);
        SaverSettings turbo;
        turbo.Turbo = true;
        Animation animation;
        StartAnimation(animation, size.width, size.height, turbo, clock);
        // Every crawler is made active so all of them step on every tick.
        animation.ActiveCount = kColonySize;
        testing::BoundsOnlySurface surface(size.width, size.height);
        for (int tick = 0; tick < 100; ++tick) TickAnimation(animation, surface);
        // Empty fields have no inside pixel to count, so only sizes with area are expected to show
        // any drawing.
        if (size.width > 0 && size.height > 0) {
            EXPECT_GT(surface.inside, 0) << size.width << "x" << size.height;
        }
    }
}

}  // namespace
}  // namespace vermix
