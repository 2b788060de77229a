#include "render.h"

#include <cerrno>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "core/animation.h"
#include "core/change_surface.h"
#include "cli/printable_text.h"
#include "output_files.h"
#include "png_io.h"
#include "state_json.h"
#include "webp_io.h"

namespace vermix::render {
namespace {

// File names come from the command line as they are: escaped, they cannot
// break the one line of the message.
int Fail(std::ostream& errors, const std::string& message) {
    errors << "vermix-render: " << PrintableText(message) << '\n';
    return kExitBadInput;
}

// The --background picture as the field's colours; empty without one.
std::string LoadBackground(const RenderOptions& options, std::vector<Colour>& background) {
    if (options.background.empty()) return {};
    RgbImage image;
    if (std::string error = ReadPngAsRgb(options.background, image, options.width, options.height); !error.empty())
        return "bad --background: " + error;
    background.resize(static_cast<std::size_t>(options.width) * options.height);
    const std::uint8_t* rgb = image.rgb.data();
    for (Colour& pixel : background) {
        pixel = Rgb(rgb[0], rgb[1], rgb[2]);
        rgb += 3;
    }
    return {};
}

// What the screen shows now, for the writers. The one place that knows
// which surface holds the pixels.
RgbFrame VisibleFrame(const ChangeTrackingSurface& surface) {
    return {surface.Width(), surface.Height(), [&surface](int y, std::uint8_t* row) {
                for (int x = 0; x < surface.Width(); ++x) {
                    const Colour pixel = surface.VisibleAt(x, y);
                    *row++ = RedOf(pixel);
                    *row++ = GreenOf(pixel);
                    *row++ = BlueOf(pixel);
                }
            }};
}

std::string WriteFrame(std::FILE* file, const RgbFrame& frame) {
    return WritePng(file, frame.width, frame.height, PngKind::Rgb, frame.fillRow);
}

// Receives the screen after the ticks it asks for; returns an error
// message, empty to go on.
struct FrameSink {
    std::int64_t every = 0;  // 0: no frames wanted
    std::function<std::string(std::int64_t tick, const RgbFrame& frame)> take;
};

// The saver's timer ticks, one after another; the sink sees the first paint
// (tick 0), every `every`-th tick and the last one.
std::string RunTicks(Animation& animation, ChangeTrackingSurface& surface, std::int64_t ticks, const FrameSink& sink,
                     std::vector<int>& sounds) {
    const auto wanted = [&](std::int64_t tick) {
        return sink.every > 0 && (tick % sink.every == 0 || tick == ticks);
    };
    if (wanted(0))
        if (std::string error = sink.take(0, VisibleFrame(surface)); !error.empty()) return error;
    for (std::int64_t tick = 1; tick <= ticks; ++tick) {
        if (const int sound = TickAnimation(animation, surface); sound != 0) sounds.push_back(sound);
        if (wanted(tick))
            if (std::string error = sink.take(tick, VisibleFrame(surface)); !error.empty()) return error;
    }
    return {};
}

std::string WriteTexture(std::FILE* file, const Animation& animation) {
    const TextureGrid& grid = *animation.Texture;
    return WritePng(file, animation.GridWidth, animation.GridHeight, PngKind::Grey, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < animation.GridWidth; ++x) row[x] = static_cast<std::uint8_t>(grid.at(x, y));
    });
}

// What an output file holds, and so how it is written.
enum class OutputKind { Frame, Texture, State, Animation };

int Render(const RenderOptions& options, std::ostream& errors) {
    struct Named {
        OutputKind kind;
        const char* flag;
        const std::string& path;
    };
    const Named outputs[] = {{OutputKind::Frame, "--out", options.out},
                             {OutputKind::Texture, "--texture", options.texture},
                             {OutputKind::State, "--state", options.state},
                             {OutputKind::Animation, "--animate", options.animate}};
    for (std::size_t i = 0; i < std::size(outputs); ++i)
        for (std::size_t j = i + 1; j < std::size(outputs); ++j)
            if (!outputs[i].path.empty() && !outputs[j].path.empty() && SameFile(outputs[i].path, outputs[j].path))
                return Fail(errors, std::string(outputs[i].flag) + " and " + outputs[j].flag + " name the same file '" +
                                        outputs[j].path + "'");

    // The background is read before any output is opened: an output may
    // replace the very file it was read from.
    std::vector<Colour> background;
    if (std::string error = LoadBackground(options, background); !error.empty()) return Fail(errors, error);
    ChangeTrackingSurface surface(options.width, options.height, std::move(background));

    // Every output is created now, so that an unwritable one is reported
    // before the run rather than after it.
    OutputSet files;
    std::vector<OutputKind> kinds;  // of files.outputs, in their order
    for (const Named& output : outputs)
        if (!output.path.empty()) {
            if (std::string error = OpenOutput(files, output.flag, output.path); !error.empty()) return Fail(errors, error);
            kinds.push_back(output.kind);
        }

    // An animation frame every --every ticks, each shown for as long as the
    // saver would show it.
    WebpAnimation webp;
    FrameSink sink;
    if (!options.animate.empty()) {
        if (std::string error = StartWebpAnimation(webp, options.width, options.height); !error.empty())
            return Fail(errors, "cannot write --animate '" + options.animate + "': " + error);
        sink.every = options.every;
        sink.take = [&webp](std::int64_t tick, const RgbFrame& frame) {
            return AddWebpFrame(webp, static_cast<int>(tick * kTickMilliseconds), frame);
        };
    }

    // The saver's creation: the first paint has shown the background, and
    // the clock answers the seed to both seedings.
    surface.ShowBackground();
    const SaverSettings settings = SettingsFromFlags(!options.background.empty(), options.turbo, options.sound);
    FixedClock clock(options.seed);
    Animation animation;
    std::vector<int> sounds;
    if (const int sound = StartAnimation(animation, options.width, options.height, settings, clock); sound != 0)
        sounds.push_back(sound);
    if (std::string error = RunTicks(animation, surface, options.ticks, sink, sounds); !error.empty()) {
        ReleaseAnimation(animation);
        return Fail(errors, "cannot write --animate '" + options.animate + "': " + error);
    }

    std::string error;
    for (std::size_t i = 0; i < files.outputs.size(); ++i) {
        PendingOutput& output = files.outputs[i];
        std::string message;
        switch (kinds[i]) {
            case OutputKind::Frame:
                message = WriteFrame(output.file, VisibleFrame(surface));
                break;
            case OutputKind::Animation:
                // The last frame is held for one frame period.
                message = FinishWebpAnimation(
                    webp, static_cast<int>((options.ticks + options.every) * kTickMilliseconds), output.file);
                break;
            case OutputKind::Texture:
                message = WriteTexture(output.file, animation);
                break;
            case OutputKind::State: {
                const std::string json = StateJson(animation, sounds);
                errno = 0;
                if (std::fwrite(json.data(), 1, json.size(), output.file) != json.size()) message = WriteFailure();
                break;
            }
        }
        if (!message.empty()) {
            error = "cannot write " + output.flag + " '" + output.path + "': " + message;
            break;
        }
    }
    ReleaseAnimation(animation);
    if (error.empty()) error = CommitOutputs(files);
    if (!error.empty()) return Fail(errors, error);
    return 0;
}

}  // namespace

int RunRender(const RenderOptions& options, std::ostream& errors) {
    try {
        return Render(options, errors);
    } catch (const std::bad_alloc&) {
        return Fail(errors, "not enough memory for a field of " + std::to_string(options.width) + "x" +
                                std::to_string(options.height));
    }
}

}  // namespace vermix::render
