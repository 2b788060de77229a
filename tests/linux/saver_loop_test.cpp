// The run of vermix and vermix-wayland against a display of the test's own:
// seeding, outputs that come, go, change size and power off, the ticks
// limit and the input rules, on a host that keeps no image (as the
// compositor's) and on one whose image the colony draws into (as the X
// server's, in another pixel format and with padded rows).
#include "saver_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/random.h"

namespace vermix::linux_saver {
namespace {

// The X server's other common layout: blue in the high byte.
constexpr PixelFormat kHostFormat{0x000000FFu, 0x0000FF00u, 0x00FF0000u};
constexpr int kRowPadding = 3;

struct FakeOutput {
    OutputView view;
    Picture picture;
    std::vector<std::uint32_t> image;  // the host's own, when it keeps one
};

struct FakeDisplay final : DisplayHost {
    bool ownImages = false;  // draws go straight into the host's images, which want no pixel log
    std::map<int, FakeOutput> outputs;
    std::map<int, int> presents;                   // per output
    std::map<int, int> outputCalls;                // per output
    std::map<int, std::vector<Colour>> shown;      // what each output shows now
    std::vector<Rect> lastAreas;
    int writtenOutsideAreas = 0;
    std::deque<HostEvent> script;  // what the waits return, in order; then input
    std::vector<long long> timeouts;
    std::vector<bool> holds;       // per wait: whether it held what came
    bool pointerKnown = false;
    int pointerX = 0, pointerY = 0;
    std::string failure;  // set: Output cannot make what the output needs

    void Add(int id, int left, int top, int width, int height) {
        FakeOutput& o = outputs[id];
        o.view = {id, width, height, left, top, &o.picture};
        o.picture.width = width;
        o.picture.height = height;
        o.picture.pixels.clear();
        for (int i = 0; i < width * height; ++i)
            o.picture.pixels.push_back(Rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(id * 40), 90));
    }
    HostEvent WaitEvent(long long timeout, bool hold) override {
        timeouts.push_back(timeout);
        holds.push_back(hold);
        if (script.empty()) return {HostEventKind::Input};
        const HostEvent event = script.front();
        script.pop_front();
        return event;
    }
    OutputView Output(int id) override {
        ++outputCalls[id];
        FakeOutput& o = outputs.at(id);
        OutputView view = o.view;
        if (!failure.empty()) return {.failure = failure};
        if (ownImages) {
            const int stride = view.width + kRowPadding;
            o.image.assign(static_cast<std::size_t>(stride) * view.height, 0xDEADBEEFu);
            view.image = {o.image.data(), stride, view.width, view.height};
            view.format = kHostFormat;
        }
        shown[id].assign(static_cast<std::size_t>(view.width) * view.height, 0);
        return view;
    }
    // Takes what a real host takes: the areas given, or only the pixels
    // written when it asked for them, so a pixel left out stays stale here.
    void Present(int id, const PixelBuffer& image, const std::vector<Rect>& areas,
                 const std::vector<std::uint32_t>* written) override {
        ++presents[id];
        lastAreas = areas;
        const PixelPacker packer(ownImages ? kHostFormat : PixelFormat{});
        if (ownImages) {
            ASSERT_EQ(image.pixels, outputs.at(id).image.data()) << "not drawn into the host's image";
        }
        auto& pixels = shown.at(id);
        const auto inAreas = [&](int x, int y) {
            return std::any_of(areas.begin(), areas.end(), [&](const Rect& r) {
                return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
            });
        };
        if (written == nullptr) {
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    if (inAreas(x, y))
                        pixels[static_cast<std::size_t>(y) * image.width + x] =
                            packer.Unpack(image.pixels[y * image.stride + x]);
            return;
        }
        ASSERT_FALSE(ownImages) << "a pixel log the host did not ask for";
        ASSERT_EQ(image.stride, image.width);
        for (const std::uint32_t at : *written) {
            pixels.at(at) = packer.Unpack(image.pixels[at]);  // throws on an offset off the image
            if (!inAreas(static_cast<int>(at) % image.stride, static_cast<int>(at) / image.stride))
                ++writtenOutsideAreas;
        }
    }
    PresentNeeds Needs() const override { return ownImages ? PresentNeeds{64, false} : PresentNeeds{4096, true}; }
    bool PointerAtStart(int& x, int& y) override {
        x = pointerX;
        y = pointerY;
        return pointerKnown;
    }
};

// What a colony alone shows after `ticks` ticks from `seed` over an output's picture.
std::vector<Colour> Alone(const FakeOutput& o, std::uint32_t seed, int ticks, bool turbo) {
    ChangeTrackingSurface surface(o.view.width, o.view.height, o.picture.pixels);
    Animation animation;
    FixedClock clock(seed);
    StartAnimation(animation, o.view.width, o.view.height, SettingsFromFlags(true, turbo, false), clock);
    surface.ShowBackground();
    for (int i = 0; i < ticks; ++i) TickAnimation(animation, surface);
    ReleaseAnimation(animation);
    std::vector<Colour> pixels;
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) pixels.push_back(surface.VisibleAt(x, y));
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
        SeedOutputs(run, {display.outputs[1].view, display.outputs[2].view});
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
        {{{1024, 0}, {0, 0}}, {1, 0}},                 // reported right one first
        {{{0, 600}, {0, 0}, {-800, 300}}, {2, 1, 0}},  // left of the origin comes first
        {{{0, 0}, {0, 0}}, {0, 1}},                    // mirrored outputs: as reported
    };
    for (const Case& c : cases) EXPECT_EQ(SeedingOrder(c.places), c.order);
}

TEST_F(SaverLoop, LeftmostOutputTakesTheReadingAndOthersTheNextSeeds) {
    display.Add(1, 100, 0, 96, 64);   // reported first, but right of the other
    display.Add(2, -96, 40, 96, 64);  // same size: must not mirror the first
    SeedOutputs(run, {display.outputs[1].view, display.outputs[2].view});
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

// The colony draws into the host's image when it has one, or into its own:
// a seed's frames are the same either way, whatever the host's layout.
TEST(SaverLoopHosts, SeedShowsTheSamePixelsOnEitherKindOfHost) {
    for (const bool ownImages : {false, true}) {
        FakeDisplay host;
        host.ownImages = ownImages;
        SaverRun one;
        one.host = &host;
        one.reading = 43'200'000;
        one.options.turbo = true;
        host.Add(0, 0, 0, 120, 90);
        ASSERT_TRUE(Handle(one, {HostEventKind::OutputReady, 0}));
        StartReady(one);
        EXPECT_EQ(host.shown[0], Alone(host.outputs[0], 43'200'000, 0, true)) << ownImages;
        for (int i = 0; i < 40; ++i) Tick(one);
        EXPECT_EQ(host.shown[0], Alone(host.outputs[0], 43'200'000, 40, true)) << ownImages;
        EXPECT_EQ(host.writtenOutsideAreas, 0);
        EndRun(one);
    }
}

// A window being dragged larger reports a burst of new sizes: the colony
// starts over once, at the last size, after the burst has been read; its
// ticks count from there, and a window that is now a preview's width takes
// the preview's pace.
TEST_F(SaverLoop, ResizeBurstStartsOverOnceAfterTheBurst) {
    display.ownImages = true;
    run.previewPace = true;
    run.options.ticks = 4;
    display.Add(0, 0, 0, 400, 300);
    Ready(0);
    EXPECT_EQ(run.delayMicroseconds, 40'000);
    Ticks(3);
    for (const int width : {350, 300, 250, 200}) {
        display.Add(0, 0, 0, width, 150);
        display.script.push_back({HostEventKind::OutputReady, 0});
    }
    display.script.push_back({HostEventKind::None});  // the burst read: start over
    display.script.push_back({HostEventKind::Input});
    EXPECT_EQ(linux_saver::Run(run), 0);
    EXPECT_EQ(display.outputCalls[0], 2) << "started over more than once";
    EXPECT_EQ(std::vector<long long>(display.timeouts.begin() + 1, display.timeouts.begin() + 5),
              std::vector<long long>(4, 0))
        << "waited for a tick in the middle of a burst";
    ASSERT_EQ(run.colonies.size(), 1u);
    EXPECT_EQ(run.colonies[0]->surface->Width(), 200);
    EXPECT_EQ(run.delayMicroseconds, 70'000);
    Ticks(10);
    EXPECT_EQ(display.shown[0], Alone(display.outputs[0], 5000, 4, true));
}

TEST_F(SaverLoop, ExposedAreaIsShownAgainFromTheImage) {
    display.ownImages = true;
    display.Add(0, 0, 0, 64, 48);
    Ready(0);
    Ticks(5);
    const std::vector<Colour> before = display.shown[0];
    std::fill(display.shown[0].begin(), display.shown[0].end(), 0);  // the window lost its contents
    const int presents = display.presents[0];
    ASSERT_TRUE(Handle(run, {HostEventKind::Exposed, 0, 10, 8, true, 20, 16}));
    EXPECT_EQ(display.presents[0], presents + 1);
    EXPECT_EQ(display.lastAreas, (std::vector<Rect>{Rect{10, 8, 20, 16}}));
    for (int y = 8; y < 24; ++y)
        for (int x = 10; x < 30; ++x) EXPECT_EQ(display.shown[0][y * 64 + x], before[y * 64 + x]);
    // Nothing to show for an output without a colony.
    EXPECT_TRUE(Handle(run, {HostEventKind::Exposed, 7, 0, 0, true, 5, 5}));
    EXPECT_EQ(display.presents[0], presents + 1);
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

// An output may be turned off before its colony starts, or while it
// starts over: the new colony waits as the old one did.
TEST_F(SaverLoop, OutputOffWhenItsColonyStartsStaysOff) {
    display.Add(1, 0, 0, 64, 48);
    ASSERT_TRUE(Handle(run, {HostEventKind::OutputReady, 1}));
    ASSERT_TRUE(Handle(run, {HostEventKind::PowerChanged, 1, 0, 0, false}));
    StartReady(run);
    EXPECT_FALSE(AnyDrawing(run));
    Ready(1);  // a new size while off
    EXPECT_FALSE(AnyDrawing(run));
    ASSERT_TRUE(Handle(run, {HostEventKind::PowerChanged, 1, 0, 0, true}));
    EXPECT_TRUE(AnyDrawing(run));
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
    // Gone before the loop got to start it: nothing starts.
    display.Add(3, 200, 0, 64, 48);
    ASSERT_TRUE(Handle(run, {HostEventKind::OutputReady, 3}));
    ASSERT_TRUE(Handle(run, {HostEventKind::OutputGone, 3}));
    StartReady(run);
    EXPECT_EQ(display.outputCalls[3], 0);
}

TEST_F(SaverLoop, TicksLimitStopsEachColonyAndTheClockWaits) {
    run.options.ticks = 3;
    display.Add(1, 0, 0, 64, 48);
    SeedOutputs(run, {display.outputs[1].view});
    Ready(1);
    EXPECT_TRUE(AnyDrawing(run));
    Ticks(10);
    EXPECT_EQ(display.presents[1], 1 + 3);
    EXPECT_FALSE(AnyDrawing(run));
    EXPECT_EQ(display.shown[1], Alone(display.outputs[1], 5000, 3, true));
}

// A single window reads the clock afresh at each start; any other output
// still takes its seed from the one reading.
TEST_F(SaverLoop, LiveClockSeedsTheFirstOutputAtEachStart) {
    struct Counting final : Clock {
        std::uint32_t next = 7000;
        std::uint32_t MillisecondsOfDay() override { return next; }
    } clock;
    run.clock = &clock;
    TwoOutputs();
    Ticks(6);
    EXPECT_EQ(display.shown[1], Alone(display.outputs[1], 7000, 6, true));
    EXPECT_EQ(display.shown[2], Alone(display.outputs[2], 5001, 6, true));
    clock.next = 9000;
    Ready(1);
    Ticks(2);
    EXPECT_EQ(display.shown[1], Alone(display.outputs[1], 9000, 2, true));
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
    EXPECT_FALSE(Handle(run, {HostEventKind::Closed}));
}

// A host that knows where the pointer is at the start: that is the start,
// and the first move (ignored, as ever) is the first one reported. A host
// that does not know takes the first place reported as the start.
TEST(SaverLoopPointer, TheStartIsTheHostsWhenItKnowsIt) {
    struct Case {
        bool known;
        int x, y;
        bool ends;
    };
    const Case cases[] = {{true, 904, 296, false}, {true, 905, 300, true}, {false, 905, 300, false}};
    for (const Case& c : cases) {
        FakeDisplay display;
        display.pointerKnown = c.known;
        display.pointerX = 900;
        display.pointerY = 300;
        display.script = {{HostEventKind::PointerMoved, 0, 990, 390},
                          {HostEventKind::PointerMoved, 0, c.x, c.y},
                          {HostEventKind::None},
                          {HostEventKind::Closed}};
        SaverRun run;
        run.host = &display;
        EXPECT_EQ(linux_saver::Run(run), 0);
        // Ended by the second move itself, or by the close that follows.
        EXPECT_EQ(display.script.empty(), !c.ends) << c.known << " " << c.x << "," << c.y;
        EndRun(run);
    }
}

// A host that cannot make an output's image ends the run with an error
// and its reason, instead of the process ending inside the host: the front
// end then closes the host, which takes its windows off the screen.
TEST(SaverLoopFailure, OutputTheHostCannotDrawEndsTheRunWithItsReason) {
    FakeDisplay display;
    display.ownImages = true;
    display.failure = "cannot make a 64x48 image of 32-bit pixels";
    display.Add(1, 0, 0, 64, 48);
    display.script = {{HostEventKind::OutputReady, 1}, {HostEventKind::None}};
    SaverRun run;
    run.program = "vermix";
    run.host = &display;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(linux_saver::Run(run), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vermix: cannot make a 64x48 image of 32-bit pixels\n");
    EXPECT_TRUE(display.presents.empty()) << "drawn on an output without an image";
    EXPECT_TRUE(run.colonies.empty());
    EndRun(run);
}

// The display's news wait for the next tick at the usual pace, but a long
// tick must not keep a key press waiting; with nothing drawing there is no
// tick to wait for.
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
        SeedOutputs(run, {display.outputs[1].view});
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
