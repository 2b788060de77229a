// Runs the real vermix-render binary and checks its files and its failures.
// With VERMIX_UPDATE_GOLDEN=1 in the environment the golden renders are
// written instead of compared (look at them before committing them).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <png.h>
#include <webp/demux.h>

#include "png_io.h"
#include "vermix_version.h"

namespace vermix::render {
namespace {

namespace fs = std::filesystem;

// What one run of the binary left behind: its exit status and everything it wrote to standard
// output and standard error. exitCode stays -1 unless the process exited normally, so a run killed
// by a signal never looks like a success or a known error code.
struct Result {
    int exitCode = -1;
    std::string out, err;
};

// Reads the file in binary mode so PNG, WebP and JSON bytes come back unchanged. A file that
// cannot be opened yields an empty string rather than a failure, and the callers' comparisons then
// fail on their own.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Wraps one argument in single quotes for the shell that std::system starts, so spaces and shell
// characters pass through literally. A quote cannot appear inside single quotes, so each one
// becomes '\'' (close, escaped quote, reopen); for example it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) {
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

// Gives each test its own empty scratch directory and a way to run the binary with both output
// streams captured. Every test writes its inputs and outputs there, and the directory is removed
// after the test.
class RenderTest : public testing::Test {
protected:
    // The directory name joins the process id with the suite and test names, so concurrent test
    // processes and different tests get different directories. Parameterised test names contain
    // '/', which would otherwise create a nested path, so each one becomes '-'.
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '-';
        dir = fs::temp_directory_path() / ("vermix-render-" + std::to_string(::getpid()) + "-" + name);
        // Removing first clears anything a previous run with the same process id and test name
        // left behind, so Listing starts from an empty directory.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Builds one shell command with every argument quoted and stdout and stderr redirected into
    // two files in the scratch directory, waits for it, and reads both files back. Both capture
    // files are deleted before returning, so Listing afterwards shows only what the binary itself
    // created.
    Result Run(const std::vector<std::string>& args) const {
        std::string command = Quote(VERMIX_RENDER_BIN);
        for (const std::string& arg : args) command.append(" ").append(Quote(arg));
        const fs::path out = dir / "..stdout", err = dir / "..stderr";
        command.append(" >").append(Quote(out)).append(" 2>").append(Quote(err));
        const int status = std::system(command.c_str());
        Result result;
        // std::system returns a wait status, not an exit code. Only a normal exit yields
        // WEXITSTATUS; anything else, such as death by a signal, is reported as -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadAll(out);
        result.err = ReadAll(err);
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    // Returns the file names in the scratch directory in sorted order, because directory_iterator
    // gives no fixed order and the tests compare whole listings as vectors.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The per-test scratch directory, set in SetUp and removed in TearDown.
    fs::path dir;
};

// A synthetic desktop: smooth colour ramps with a few hard-edged "windows".
void WriteDesktop(const fs::path& path, int width, int height) {
    // WritePng calls the lambda once per row to fill width*3 bytes of RGB. ASSERT_ here returns
    // only from this helper, not from the calling test. A non-empty string from WritePng is a
    // failure.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(WritePng(file, width, height, PngKind::Rgb,
                       [&](int y, std::uint8_t* row) {
                           for (int x = 0; x < width; ++x) {
                               // Cells of 24x20 pixels whose column index plus row index is a
                               // multiple of 3 are flat grey 192; the rest is a ramp with green
                               // rising from 96 across x and blue rising from 128 down y. Example:
                               // x=30, y=45 gives 1 + 2 = 3, which is grey. x=0, y=45 gives 2,
                               // which is ramp colour (0, 96, 128 + 45*96/height).
                               const bool window = (x / 24 + y / 20) % 3 == 0;
                               *row++ = static_cast<std::uint8_t>(window ? 192 : 0);
                               *row++ = static_cast<std::uint8_t>(window ? 192 : 96 + x * 64 / width);
                               *row++ = static_cast<std::uint8_t>(window ? 192 : 128 + y * 96 / height);
                           }
                       }),
              "");
    std::fclose(file);
}

// Decodes a PNG to packed RGB with the shared png_io reader. A read error is recorded as a
// non-fatal failure and the image is still returned, so the test goes on and its pixel comparisons
// report as well.
RgbImage Decode(const fs::path& path) {
    RgbImage image;
    EXPECT_EQ(ReadPngAsRgb(path, image), "");
    return image;
}

// One golden render. name is both the gtest parameter name and the stem of the three golden files.
// size, seed and ticks go to the command line as text. The three flags add --turbo, --sound and a
// generated --background.
struct GoldenCase {
    const char* name;
    const char* size;
    const char* seed;
    const char* ticks;
    bool turbo, sound, background;
};

// Makes gtest print a case by its name in test output and failure messages instead of dumping the
// struct's bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

class GoldenRender : public RenderTest, public testing::WithParamInterface<GoldenCase> {};

// The frame, the texture and the state, pixel for pixel and value for value,
// against renders that were looked at and judged right.
TEST_P(GoldenRender, MatchesTheGoldenFiles) {
    const GoldenCase& c = GetParam();
    // All three outputs are requested in one run, so the frame, the texture and the state come
    // from the same simulation and can be checked against each other below.
    std::vector<std::string> args = {"--size",  c.size, "--seed", c.seed, "--ticks", c.ticks, "--out", dir / "frame.png",
                                     "--texture", dir / "texture.png", "--state", dir / "state.json"};
    if (c.turbo) args.push_back("--turbo");
    if (c.sound) args.push_back("--sound");
    if (c.background) {
        int w = 0, h = 0;
        // The background must have exactly the --size dimensions, so the desktop is generated from
        // the same WxH text. For example, "160x120" gives w=160 and h=120. Anything that does not
        // parse into two numbers stops the test.
        ASSERT_EQ(std::sscanf(c.size, "%dx%d", &w, &h), 2);
        WriteDesktop(dir / "desktop.png", w, h);
        args.insert(args.end(), {"--background", dir / "desktop.png"});
    }
    const Result result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // Each case owns three neighbouring golden files: NAME.png, NAME-texture.png and
    // NAME-state.json.
    const fs::path golden = fs::path(VERMIX_GOLDEN_DIR) / c.name;
    const fs::path goldenFrame = golden.string() + ".png", goldenTexture = golden.string() + "-texture.png",
                   goldenState = golden.string() + "-state.json";
    // Any value of the variable, even an empty one, switches to update mode. The fresh outputs
    // overwrite the golden files, and the case ends as skipped rather than passed, so nothing is
    // compared against the files it has just written.
    if (std::getenv("VERMIX_UPDATE_GOLDEN") != nullptr) {
        fs::copy_file(dir / "frame.png", goldenFrame, fs::copy_options::overwrite_existing);
        fs::copy_file(dir / "texture.png", goldenTexture, fs::copy_options::overwrite_existing);
        fs::copy_file(dir / "state.json", goldenState, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "golden files written for " << c.name;
    }

    // Frames are compared as decoded pixels, not file bytes, so only the picture matters. The
    // colour type recorded from the file is checked separately, because decoding to RGB would hide
    // it.
    const RgbImage frame = Decode(dir / "frame.png"), expectedFrame = Decode(goldenFrame);
    EXPECT_EQ(frame.fileColourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(frame.width, expectedFrame.width);
    EXPECT_EQ(frame.height, expectedFrame.height);
    EXPECT_TRUE(frame.rgb == expectedFrame.rgb) << "frame differs from " << goldenFrame;

    const RgbImage texture = Decode(dir / "texture.png"), expectedTexture = Decode(goldenTexture);
    // The texture must be stored as 8-bit greyscale, but it goes through the same RGB decode as
    // the frame before its pixels are compared.
    EXPECT_EQ(texture.fileColourType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(texture.fileBitDepth, 8);
    EXPECT_EQ(texture.width, expectedTexture.width);
    EXPECT_EQ(texture.height, expectedTexture.height);
    EXPECT_TRUE(texture.rgb == expectedTexture.rgb) << "texture differs from " << goldenTexture;

    // Both states are compared as parsed JSON, so only values count and key order and whitespace
    // do not.
    const auto state = nlohmann::json::parse(ReadAll(dir / "state.json"));
    EXPECT_EQ(state, nlohmann::json::parse(ReadAll(goldenState)));
    // The texture file is the grid the state names.
    EXPECT_EQ(state["grid"], nlohmann::json({texture.width, texture.height}));
    // An empty sounds list must coincide exactly with sound being off. A run without --sound lists
    // none, and a run with it lists at least one.
    EXPECT_EQ(!state["sounds"].empty(), c.sound) << "the first sound is listed exactly when sound is on";
}

// 64x48 gives the smallest grid (32x32); 200x150 a grid of 128x96.
INSTANTIATE_TEST_SUITE_P(Renders, GoldenRender,
                         testing::Values(GoldenCase{"64x48-normal", "64x48", "1000", "60", false, false, false},
                                         GoldenCase{"200x150-turbo", "200x150", "45296789", "120", true, false, false},
                                         GoldenCase{"200x150-sound", "200x150", "86399999", "80", false, true, false},
                                         GoldenCase{"160x120-turbo-desktop", "160x120", "0", "100", true, false, true},
                                         // Long enough for crawlers 256 and up, which put the desktop back.
                                         GoldenCase{"96x64-turbo-desktop-long", "96x64", "31415926", "4000", true, false,
                                                    true}),
                         [](const auto& param) {
                             // gtest allows only letters, digits and underscores in parameter
                             // names, so dashes become underscores here. The golden file names
                             // keep the dashed form.
                             std::string name = param.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// Two runs with the same arguments, written to differently named files, must produce
// byte-identical files. Unlike the golden test, this compares raw bytes, so PNG encoding and JSON
// formatting must repeat too.
TEST_F(RenderTest, SameArgumentsGiveTheSameFiles) {
    WriteDesktop(dir / "desktop.png", 120, 90);
    std::vector<std::vector<std::string>> files;
    for (const char* run : {"a", "b"}) {
        const std::string prefix = (dir / run).string();
        const Result result =
            Run({"--size", "120x90", "--seed", "777", "--ticks", "150", "--turbo", "--sound", "--background",
                 dir / "desktop.png", "--out", prefix + ".png", "--texture", prefix + "-t.png", "--state", prefix + ".json"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        files.push_back({ReadAll(prefix + ".png"), ReadAll(prefix + "-t.png"), ReadAll(prefix + ".json")});
    }
    EXPECT_TRUE(files[0] == files[1]);
}

// With no tick run, the screen is the first paint: the background itself.
TEST_F(RenderTest, NoTicksShowTheBackground) {
    WriteDesktop(dir / "desktop.png", 50, 40);
    // Without --ticks, the output is the first paint, which must equal the background's pixels
    // exactly.
    ASSERT_EQ(Run({"--size", "50x40", "--seed", "5", "--background", dir / "desktop.png", "--out", dir / "f.png"}).exitCode, 0);
    EXPECT_TRUE(Decode(dir / "f.png").rgb == Decode(dir / "desktop.png").rgb);
    // Without --background the first paint is all black: 50*40 pixels of three zero bytes each.
    ASSERT_EQ(Run({"--size", "50x40", "--seed", "5", "--out", dir / "black.png"}).exitCode, 0);
    EXPECT_EQ(Decode(dir / "black.png").rgb, std::vector<std::uint8_t>(50 * 40 * 3, 0));
}

// A new output gets the mode any new file gets, not the owner-only mode of
// the temporary file it was written as.
TEST_F(RenderTest, OutputsGetTheUsualFileMode) {
    ASSERT_EQ(Run({"--size", "8x8", "--seed", "5", "--out", dir / "f.png"}).exitCode, 0);
    // The umask can only be read by setting it, so it is set to 0 and at once restored to the
    // value that call returned.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "f.png").c_str(), &info), 0);
    // A file created with the usual 0666 request ends up as 0666 minus the umask bits; with a
    // umask of 022 that is 0644. Only the nine permission bits are compared.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// Ctrl-C on a long render: the process dies of the signal and its
// temporary files go with it.
TEST_F(RenderTest, InterruptedRunLeavesNoFile) {
    const std::string out = dir / "f.png", state = dir / "s.json";
    // fork and execl start the binary directly, without a shell, so pid is the renderer's own
    // process and the SIGINT below reaches it rather than a shell in between.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, _exit(127) runs only if execl fails. _exit skips the atexit handlers and stdio
    // flushing that a forked copy of the test process would otherwise run.
    if (pid == 0) {
        ::execl(VERMIX_RENDER_BIN, VERMIX_RENDER_BIN, "--size", "640x480", "--seed", "1", "--ticks", "2000000000",
                "--out", out.c_str(), "--state", state.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The temporary files exist from before the first tick.
    for (int wait = 0; wait < 500 && Listing().size() < 2; ++wait) ::usleep(10000);
    // The loop above polls every 10 ms for up to 500 rounds, about 5 seconds, until two entries
    // appear, one for --out and one for --state. Only then is the signal sent, so there are files
    // that must vanish.
    EXPECT_EQ(Listing().size(), 2u);
    ::kill(pid, SIGINT);
    int status = 0;
    // waitpid reaps the child. The status must show death by SIGINT itself, not a normal exit, and
    // the directory must then be empty.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    EXPECT_EQ(Listing(), std::vector<std::string>{});
}

TEST_F(RenderTest, HelpPrintsTheUsage) {
    const Result result = Run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    // Only the start of the usage line is checked; the rest of the help text is not pinned.
    EXPECT_NE(result.out.find("usage: vermix-render --size WxH --seed MS"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

TEST_F(RenderTest, VersionIsTheProjectVersion) {
    const Result result = Run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    // VERMIX_VERSION is a string literal joined to its neighbours at compile time, so the expected
    // output is exactly the program name, one space, the version and a newline.
    EXPECT_EQ(result.out, "vermix-render " VERMIX_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

// An animated WebP read back through libwebp's own animation decoder: the
// canvas, the loop count, and each frame as RGB with the time it ends.
struct DecodedAnimation {
    // loopCount starts at -1 so that a file that never decoded differs from libwebp's 0, which
    // means loop for ever. opaque stays true only while every pixel of every frame has alpha 255.
    int width = 0, height = 0, loopCount = -1;
    std::vector<std::vector<std::uint8_t>> frames;
    std::vector<int> endsMs;
    bool opaque = true;
};

// libwebp's animation decoder returns each frame already composed onto the full canvas as RGBA, so
// every frame has width*height pixels. Alpha is checked and then dropped, giving the same packed
// RGB layout as Decode for direct comparison.
DecodedAnimation DecodeWebp(const fs::path& path) {
    const std::string bytes = ReadAll(path);
    // WebPData only points into bytes, which lives until the end of this function, after the
    // decoder is deleted.
    WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    DecodedAnimation decoded;
    // When libwebp rejects the file, a failure is recorded and the default result is returned. Its
    // -1 loop count and empty frame list make the caller's checks fail as well.
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) {
        ADD_FAILURE() << path << " is not a WebP libwebp can decode";
        return decoded;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    decoded.width = static_cast<int>(info.canvas_width);
    decoded.height = static_cast<int>(info.canvas_height);
    decoded.loopCount = static_cast<int>(info.loop_count);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* rgba = nullptr;
        int end = 0;
        // end is the time in milliseconds at which this frame stops showing. rgba belongs to the
        // decoder and is valid only until the next call, which is why its pixels are copied at
        // once.
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &end)) {
            ADD_FAILURE() << "frame " << decoded.frames.size() << " of " << path << " does not decode";
            break;
        }
        std::vector<std::uint8_t> rgb;
        for (int i = 0; i < decoded.width * decoded.height; ++i) {
            // Copies bytes 0 to 2 of each 4-byte pixel, leaving out the alpha byte.
            rgb.insert(rgb.end(), rgba + 4 * i, rgba + 4 * i + 3);
            decoded.opaque = decoded.opaque && rgba[4 * i + 3] == 255;
        }
        decoded.frames.push_back(std::move(rgb));
        decoded.endsMs.push_back(end);
    }
    WebPAnimDecoderDelete(decoder);
    return decoded;
}

// One animated run. frameTicks and endsMs run in parallel, with one entry per frame the WebP must
// contain.
struct AnimationCase {
    const char* name;
    std::vector<std::string> options;  // besides --size 80x60 --seed and the files
    std::vector<int> frameTicks;       // the tick each frame shows
    std::vector<int> endsMs;           // when each frame gives way to the next
};

void PrintTo(const AnimationCase& c, std::ostream* out) { *out << c.name; }

class RenderAnimation : public RenderTest, public testing::WithParamInterface<AnimationCase> {};

// The animation holds the first paint and then the screen every N ticks and
// after the last one, each frame exactly the picture a run of that many
// ticks writes to --out, shown for as long as the saver shows it (40 ms a
// tick); it loops for ever.
TEST_P(RenderAnimation, HoldsTheScreenEveryNTicks) {
    const AnimationCase& c = GetParam();
    WriteDesktop(dir / "desktop.png", 80, 60);
    // base holds what every run in this case shares, so the reference runs for single frames below
    // use the same seed and background as the animated run.
    const std::vector<std::string> base = {"--size", "80x60", "--seed", "2718281", "--background", dir / "desktop.png"};
    std::vector<std::string> args = base;
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"--out", dir / "last.png", "--animate", dir / "run.webp"});
    const Result result = Run(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const DecodedAnimation animation = DecodeWebp(dir / "run.webp");
    EXPECT_EQ(animation.width, 80);
    EXPECT_EQ(animation.height, 60);
    // libwebp writes a single frame as a still picture: no loop, no timing.
    EXPECT_EQ(animation.loopCount, c.frameTicks.size() > 1 ? 0 : 1);
    EXPECT_TRUE(animation.opaque);
    // This is a hard stop, because the comparisons below index frames by the expected count.
    ASSERT_EQ(animation.frames.size(), c.frameTicks.size());
    EXPECT_EQ(animation.endsMs, c.endsMs);
    // The last and first frames are checked against files already at hand: the run's own --out and
    // the generated desktop.
    EXPECT_TRUE(animation.frames.back() == Decode(dir / "last.png").rgb) << "the last frame is not --out";
    EXPECT_TRUE(animation.frames.front() == Decode(dir / "desktop.png").rgb) << "the first frame is not the first paint";

    // The reference runs must repeat --turbo when the animated run used it, so that each one
    // renders the same simulation.
    const bool turbo = std::find(c.options.begin(), c.options.end(), "--turbo") != c.options.end();
    // Only the middle frames are checked here, indices 1 to size-2. Each is rendered again by a
    // run of exactly that many ticks and must match pixel for pixel. In every_tenth_turbo, for
    // example, frames 1 and 2 are rerun with --ticks 10 and --ticks 20.
    for (std::size_t i = 1; i + 1 < c.frameTicks.size(); ++i) {
        std::vector<std::string> at = base;
        at.insert(at.end(), {"--ticks", std::to_string(c.frameTicks[i]), "--out", dir / "at.png"});
        if (turbo) at.push_back("--turbo");
        ASSERT_EQ(Run(at).exitCode, 0);
        EXPECT_TRUE(animation.frames[i] == Decode(dir / "at.png").rgb) << "frame " << i << " is not tick " << c.frameTicks[i];
    }
}

// endsMs is a running total at 40 ms a tick. With --every 10, a full period lasts 400 ms. In
// partial_last_period, frame 20 holds for 5 ticks, 200 ms, ending at 1000, and the final frame
// holds one whole period, 400 ms, ending at 1400.
INSTANTIATE_TEST_SUITE_P(
    Animations, RenderAnimation,
    testing::Values(AnimationCase{"every_tick", {"--ticks", "3"}, {0, 1, 2, 3}, {40, 80, 120, 160}},
                    AnimationCase{"every_tenth_turbo",
                                  {"--ticks", "30", "--every", "10", "--turbo"},
                                  {0, 10, 20, 30},
                                  {400, 800, 1200, 1600}},
                    // The last tick is not a multiple of N: it still ends the animation.
                    AnimationCase{"partial_last_period", {"--ticks", "25", "--every", "10"}, {0, 10, 20, 25}, {400, 800, 1000, 1400}},
                    // Nothing run: the first paint alone, as a still picture.
                    AnimationCase{"no_ticks", {"--every", "5"}, {0}, {0}}),
    [](const auto& param) { return std::string(param.param.name); });

// message is a substring expected somewhere in stderr. The args and the message can both use '@'
// for the scratch directory, which is only known once the test runs.
struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // "@" is replaced by the test's directory
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class RenderErrors : public RenderTest, public testing::WithParamInterface<ErrorCase> {};

// Bad input: one line naming the problem and the value, exit code 2, no file
// written and an output that existed before left as it was.
TEST_P(RenderErrors, FailWithOneLineAndLeaveNothingBehind) {
    // Seeds the directory with a valid 40x30 desktop, a file that is not a PNG, an empty
    // subdirectory and an existing old.png for the cases to point at. The listing taken afterwards
    // is exactly what must still be there after the failed run.
    WriteDesktop(dir / "desktop.png", 40, 30);
    std::ofstream(dir / "notes.txt") << "not a picture";
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "old.png") << "previous contents";
    const std::vector<std::string> before = Listing();

    std::vector<std::string> args = GetParam().args;
    // Only a leading '@' in an argument is replaced, so @/old.png becomes DIR/old.png. In the
    // message only the first '@' is replaced.
    for (std::string& arg : args)
        if (arg.starts_with("@")) arg = dir.string() + arg.substr(1);
    std::string message = GetParam().message;
    if (const auto at = message.find('@'); at != std::string::npos) message.replace(at, 1, dir.string());
    const Result result = Run(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    // Exactly one newline in stderr means exactly one diagnostic line.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(ReadAll(dir / "old.png"), "previous contents");
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

// A complete run except for --out, so each case adds only what makes it fail. Used alone, it is
// the missing_out case.
const std::vector<std::string> kRun = {"--size", "40x30", "--seed", "9", "--ticks", "3"};

// Appends extra arguments after kRun, keeping the shared base first.
std::vector<std::string> With(std::initializer_list<std::string> more) {
    std::vector<std::string> args = kRun;
    args.insert(args.end(), more);
    return args;
}

// Cases that name @/old.png as --out also check that the old contents survive a failed run. Cases
// that name @/new.png check that a writable output is not created when another part of the run
// fails.
INSTANTIATE_TEST_SUITE_P(
    BadInput, RenderErrors,
    testing::Values(
        ErrorCase{"unknown_flag", With({"--out", "@/old.png", "--colour"}), "unknown flag '--colour'"},
        ErrorCase{"repeated_flag", With({"--out", "@/old.png", "--ticks", "4"}), "repeated flag '--ticks'"},
        ErrorCase{"bad_size", {"--size", "40by30", "--seed", "9", "--out", "@/old.png"}, "malformed --size '40by30'"},
        ErrorCase{"seed_too_large", {"--size", "40x30", "--seed", "86400000", "--out", "@/old.png"},
                  "--seed out of range '86400000'"},
        ErrorCase{"missing_out", kRun, "missing --out"},
        ErrorCase{"missing_background", With({"--background", "@/none.png", "--out", "@/old.png"}),
                  "cannot read '@/none.png'"},
        ErrorCase{"background_not_png", With({"--background", "@/notes.txt", "--out", "@/old.png"}),
                  "is not a PNG file"},
        ErrorCase{"background_wrong_size",
                  {"--size", "41x30", "--seed", "9", "--background", "@/desktop.png", "--out", "@/old.png"},
                  "desktop.png' is 40x30, expected 41x30"},
        ErrorCase{"out_in_missing_directory", With({"--out", "@/nowhere/f.png"}),
                  "cannot write --out '@/nowhere/f.png'"},
        ErrorCase{"out_is_a_directory", With({"--out", "@/sub"}), "cannot write --out '@/sub': Is a directory"},
        // One good output and one that cannot be written: neither appears.
        ErrorCase{"texture_unwritable", With({"--out", "@/new.png", "--texture", "@/nowhere/t.png"}),
                  "cannot write --texture '@/nowhere/t.png'"},
        ErrorCase{"state_unwritable", With({"--out", "@/new.png", "--state", "@/sub"}), "cannot write --state '@/sub'"},
        ErrorCase{"same_file_twice", With({"--out", "@/new.png", "--state", "@/./new.png"}),
                  "--out and --state name the same file"},
        ErrorCase{"device_as_output", With({"--out", "/dev/null"}), "cannot write --out '/dev/null': not a regular file"},
        ErrorCase{"animation_unwritable", With({"--out", "@/new.png", "--animate", "@/nowhere/a.webp"}),
                  "cannot write --animate '@/nowhere/a.webp'"},
        ErrorCase{"animation_over_out", With({"--out", "@/new.png", "--animate", "@/new.png"}),
                  "--out and --animate name the same file"},
        ErrorCase{"every_without_animation", With({"--out", "@/new.png", "--every", "2"}), "--every 2 without --animate"},
        ErrorCase{"every_zero", With({"--out", "@/new.png", "--animate", "@/a.webp", "--every", "0"}),
                  "malformed --every '0'"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vermix::render
