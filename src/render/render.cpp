#include "render.h"

#include <new>
#include <utility>
#include <vector>

#include "core/animation.h"
#include "core/change_surface.h"
#include "output_files.h"
#include "png_io.h"
#include "state_json.h"

namespace vermix::render {
namespace {

int Fail(std::ostream& errors, const std::string& message) {
    errors << "vermix-render: " << message << '\n';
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

std::string WriteFrame(std::FILE* file, const ChangeTrackingSurface& surface) {
    return WritePng(file, surface.Width(), surface.Height(), PngKind::Rgb, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < surface.Width(); ++x) {
            const Colour pixel = surface.VisibleAt(x, y);
            *row++ = RedOf(pixel);
            *row++ = GreenOf(pixel);
            *row++ = BlueOf(pixel);
        }
    });
}

std::string WriteTexture(std::FILE* file, const Animation& animation) {
    const TextureGrid& grid = *animation.Texture;
    return WritePng(file, animation.GridWidth, animation.GridHeight, PngKind::Grey, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < animation.GridWidth; ++x) row[x] = static_cast<std::uint8_t>(grid.at(x, y));
    });
}

int Render(const RenderOptions& options, std::ostream& errors) {
    struct Named {
        const char* flag;
        const std::string& path;
    };
    const Named outputs[] = {{"--out", options.out}, {"--texture", options.texture}, {"--state", options.state}};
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
    for (const Named& output : outputs)
        if (!output.path.empty())
            if (std::string error = OpenOutput(files, output.flag, output.path); !error.empty()) return Fail(errors, error);

    // The saver's creation: the first paint has shown the background, and
    // the clock answers the seed to both seedings.
    surface.ShowBackground();
    SaverSettings settings;
    settings.Desktop = !options.background.empty();
    settings.Speed = options.turbo;
    settings.Sound = options.sound;
    FixedClock clock(options.seed);
    Animation animation;
    std::vector<int> sounds;
    if (const int sound = StartAnimation(animation, options.width, options.height, settings, clock); sound != 0)
        sounds.push_back(sound);
    for (std::int64_t tick = 0; tick < options.ticks; ++tick)
        if (const int sound = TickAnimation(animation, surface); sound != 0) sounds.push_back(sound);

    std::string error;
    for (PendingOutput& output : files.outputs) {
        std::string message;
        if (output.flag == "--out") {
            message = WriteFrame(output.file, surface);
        } else if (output.flag == "--texture") {
            message = WriteTexture(output.file, animation);
        } else {
            const std::string json = StateJson(animation, sounds);
            if (std::fwrite(json.data(), 1, json.size(), output.file) != json.size()) message = "write failed";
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
