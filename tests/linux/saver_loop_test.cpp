// The run of vermix and vermix-wayland against a display of the test's own: seeding,
// outputs that come, go and power off, the ticks limit and the input rules.
#include "saver_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/random.h"

namespace vermix::linux_saver {
namespace {

struct FakeOutput {
    OutputView view;
    Picture picture;
};

struct FakeDisplay final : DisplayHost {
    std::map<int, FakeOutput> outputs;
    std::map<int, int> presents;                         // per output
    std::map<int, std::vector<std::uint32_t>> shown;     // what each output shows now
    int writtenOutsideAreas = 0;

    void Add(int id, int left, int top, int width, int height) {
        FakeOutput& o = outputs[id];
        o.view = {id, width, height, left, top, &o.picture};
        o.picture.width = width;
        o.picture.height = height;
        for (int i = 0; i < width * height; ++i)
            o.picture.pixels.push_back(Rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(id * 40), 90));
    }
    std::vector<bool> holds;  // per wait: whether it held what came
    HostEvent WaitEvent(long long, bool hold) override {
        holds.push_back(hold);
        return {HostEventKind::Input};
    }
    OutputView Output(int id) override { return outputs.at(id).view; }
    PresentNeeds Needs() const override { return {4096, true}; }
    bool PointerAtStart(int&, int&) override { return false; }
    // Takes what the real host takes: the image whole when told so, else
    // only the pixels written, so a pixel the log misses stays stale here.
    void Present(int id, const PixelBuffer& image, const std::vector<Rect>& areas,
                 const std::vector<std::uint32_t>* written) override {
        ++presents[id];
        auto& pixels = shown[id];
        if (written == nullptr) {
            pixels.clear();
            for (int y = 0; y < image.height; ++y)
                pixels.insert(pixels.end(), image.pixels + y * image.stride,
                              image.pixels + y * image.stride + image.width);
            return;
        }
        ASSERT_EQ(image.stride, image.width);
        for (const std::uint32_t at : *written) {
            pixels.at(at) = image.pixels[at];  // throws on an offset off the image
            const int x = static_cast<int>(at) % image.stride, y = static_cast<int>(at) / image.stride;
            if (std::none_of(areas.begin(), areas.end(), [&](const Rect& r) {
                    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                }))
                ++writtenOutsideAreas;
        }
    }
};

// What a colony alone shows after `ticks` ticks from `seed` over an output's picture.
std::vector<std::uint32_t> Alone(const FakeOutput& o, std::uint32_t seed, int ticks, bool turbo) {
    ChangeTrackingSurface surface(o.view.width, o.view.height, o.picture.pixels);
    Animation animation;
    FixedClock clock(seed);
    StartAnimation(animation, o.view.width, o.view.height, SettingsFromFlags(true, turbo, false), clock);
    surface.ShowBackground();
    for (int i = 0; i < ticks; ++i) TickAnimation(animation, surface);
    ReleaseAnimation(animation);
    std::vector<std::uint32_t> pixels;
    const PixelBuffer& image = surface.Image();
    for (int y = 0; y < image.height; ++y)
        pixels.insert(pixels.end(), image.pixels + y * image.stride, image.pixels + y * image.stride + image.width);
    return pixels;
}

struct SaverLoop : ::testing::Test {
    FakeDisplay display;
    SaverRun run;
    SaverLoop() {
        run.host = &display;
        run.reading = 5000;
        run.options.turbo = true;
    }
    ~SaverLoop() override {
        EndRun(run);
        EXPECT_EQ(display.writtenOutsideAreas, 0) << "a pixel written outside the damaged areas";
    }
    void Ready(int id) {
        ASSERT_TRUE(Handle(run, {HostEventKind::OutputReady, id}));
        StartReady(run);
    }
    // Two outputs of 96 x 64 side by side, both covered.
    void TwoOutputs() {
        display.Add(1, 0, 0, 96, 64);
        display.Add(2, 96, 0, 96, 64);
        SeedOutputs(run, {display.Output(1), display.Output(2)});
        Ready(1);
        Ready(2);
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick(run);
    }
};

TEST(SeedingOrder, LeftmostFirstThenTopmostAndTiesKeepTheirOrder) {
    struct Case {
        std::vector<OutputPlace> places;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {{}, {}},
        {{{0, 0}}, {0}},
        {{{1024, 0}, {0, 0}}, {1, 0}},            // reported right one first
        {{{0, 600}, {0, 0}, {-800, 300}}, {2, 1, 0}},  // left of the origin comes first
        {{{0, 0}, {0, 0}}, {0, 1}},               // mirrored outputs: as reported
    };
    for (const Case& c : cases) EXPECT_EQ(SeedingOrder(c.places), c.order);
}

TEST_F(SaverLoop, LeftmostOutputTakesTheReadingAndOthersTheNextSeeds) {
    display.Add(1, 100, 0, 96, 64);   // reported first, but right of the other
    display.Add(2, -96, 40, 96, 64);  // same size: must not mirror the first
    SeedOutputs(run, {display.Output(1), display.Output(2)});
    Ready(1);
    Ready(2);
    display.Add(3, 500, 0, 80, 60);   // comes later: the next seed
    Ready(3);
    Ticks(30);
    EXPECT_EQ(display.shown[2], Alone(display.outputs[2], 5000, 30, true));
    EXPECT_EQ(display.shown[1], Alone(display.outputs[1], 5001, 30, true));
    EXPECT_EQ(display.shown[3], Alone(display.outputs[3], 5002, 30, true));
    EXPECT_NE(Alone(display.outputs[1], 5000, 30, true), display.shown[1]);
}

TEST_F(SaverLoop, PoweredOffOutputWaitsAndGoesOnWhereItWas) {
    TwoOutputs();
    Ticks(10);
    ASSERT_TRUE(Handle(run, {HostEventKind::PowerChanged, 2, 0, 0, false}));
    const int presentsWhenOff = display.presents[2];
    Ticks(25);
    EXPECT_EQ(display.presents[2], presentsWhenOff) << "drew while its output was off";
    EXPECT_EQ(display.presents[1], 1 + 35);
    ASSERT_TRUE(Handle(run, {HostEventKind::PowerChanged, 2, 0, 0, true}));
    Ticks(5);
    EXPECT_EQ(display.shown[2], Alone(display.outputs[2], 5001, 15, true));
    EXPECT_EQ(display.shown[1], Alone(display.outputs[1], 5000, 40, true));
}

TEST_F(SaverLoop, GoneOutputIsFreedAndAReadyAgainStartsOver) {
    TwoOutputs();
    Ticks(5);
    ASSERT_TRUE(Handle(run, {HostEventKind::OutputGone, 1}));
    ASSERT_EQ(run.colonies.size(), 1u);
    const int presents = display.presents[1];
    Ticks(5);
    EXPECT_EQ(display.presents[1], presents);
    // Its size changed: a new field and colony, with the seed of its place.
    display.Add(2, 96, 0, 64, 48);
    Ready(2);
    Ticks(7);
    ASSERT_EQ(run.colonies.size(), 1u);
    EXPECT_EQ(display.shown[2], Alone(display.outputs[2], 5001, 7, true));
}

TEST_F(SaverLoop, TicksLimitStopsEachColonyAndTheClockWaits) {
    run.options.ticks = 3;
    display.Add(1, 0, 0, 64, 48);
    SeedOutputs(run, {display.Output(1)});
    Ready(1);
    EXPECT_TRUE(AnyDrawing(run));
    Ticks(10);
    EXPECT_EQ(display.presents[1], 1 + 3);
    EXPECT_FALSE(AnyDrawing(run));
    EXPECT_EQ(display.shown[1], Alone(display.outputs[1], 5000, 3, true));
}

TEST_F(SaverLoop, InputEndsItAndThePointerGoesByTheMouseRule) {
    struct Step {
        HostEvent event;
        bool goesOn;
    };
    const Step steps[] = {
        {{HostEventKind::PointerMoved, 2, 900, 300}, true},  // where it is: the start
        {{HostEventKind::PointerMoved, 2, 990, 390}, true},  // the first move: ignored
        {{HostEventKind::PointerMoved, 2, 904, 296}, true},  // 4 from the start
        {{HostEventKind::PointerMoved, 1, 896, 304}, true},
        {{HostEventKind::PointerMoved, 2, 900, 305}, false},  // 5
    };
    for (const Step& step : steps) EXPECT_EQ(Handle(run, step.event), step.goesOn) << step.event.x;
    EXPECT_FALSE(Handle(run, {HostEventKind::Input}));
}

// The compositor's news wait for the next tick at the usual pace, but a
// long tick must not keep a key press waiting; with nothing drawing there is
// no tick to wait for.
TEST(SaverLoopWait, EventsWaitForTheTickOnlyWhenTicksAreShort) {
    struct Case {
        int delayMicroseconds;
        bool drawing;
        bool holds;
    };
    const Case cases[] = {{40'000, true, true}, {2'000'000, true, false}, {40'000, false, false}};
    for (const Case& c : cases) {
        FakeDisplay display;
        SaverRun run;
        run.host = &display;
        run.delayMicroseconds = c.delayMicroseconds;
        display.Add(1, 0, 0, 64, 48);
        SeedOutputs(run, {display.Output(1)});
        if (c.drawing) {
            Handle(run, {HostEventKind::OutputReady, 1});
            StartReady(run);
        }
        EXPECT_EQ(linux_saver::Run(run), 0);  // the fake answers every wait with input
        EXPECT_EQ(display.holds, std::vector<bool>{c.holds}) << c.delayMicroseconds << " " << c.drawing;
        EndRun(run);
    }
}

}  // namespace
}  // namespace vermix::linux_saver
