/*
 * Turns background-description XML into a Slideshow through GMarkup callbacks that share one
 * Reading. OnStart opens slides and sized variants and pushes the element's name onto a stack
 * paired with a text buffer. OnText fills the innermost buffer. OnEnd reads the trimmed text while
 * the element is still on the stack, then pops both. Every decision matches the whole open path
 * from the root, so elements at other depths are ignored. ReadSlideshow runs the parse and refuses
 * a malformed file or one without slides.
 */
#include "slideshow_markup.h"

#include <glib.h>

#include <cstdlib>
#include <vector>

namespace vermix::wayland {
namespace {

struct Reading {
    Slideshow show;
    std::vector<std::string> stack;  // the open elements, from the root
    std::vector<std::string> texts;  // the text of each open element
    std::string folder;
};

// Whether the open elements are exactly these, from the root.
bool At(const Reading& r, std::initializer_list<std::string_view> path) {
    // A path of a different depth never matches, so a static directly under the root and a nested
    // one are told apart.
    if (r.stack.size() != path.size()) return false;
    auto name = r.stack.begin();
    for (const std::string_view p : path)
        if (*name++ != p) return false;
    return true;
}

// The element's text without the blanks around it.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // For example, "  a.jpg\n" gives first 2 and last 6, so a substring of length 5, "a.jpg".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string InFolder(const Reading& r, const std::string& path) {
    // Empty names, absolute names, and any name when no folder was given are kept as written;
    // otherwise they are joined with a slash, so folder /usr/share/x and b.png give
    // /usr/share/x/b.png.
    if (path.empty() || path[0] == '/' || r.folder.empty()) return path;
    return r.folder + "/" + path;
}

// Base 10 with no end check: text that does not start with a number yields 0, and trailing text is
// ignored.
int Number(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

void OnStart(GMarkupParseContext*, const gchar* name, const gchar** attributeNames, const gchar** attributeValues,
             gpointer data, GError**) {
    auto& r = *static_cast<Reading*>(data);
    const std::string_view element = name;
    // The stack still holds only the parent here, so this matches a static or transition directly
    // under the root and starts a new slide.
    if (At(r, {"background"}) && (element == "static" || element == "transition")) r.show.slides.emplace_back();
    if (element == "size" && !r.show.slides.empty()) {
        Slide& slide = r.show.slides.back();
        std::vector<SizedFile>* sizes = nullptr;
        // A size records its dimensions now with an empty path; its file name is its own text,
        // filled in when it closes. Sizes at other paths, or before any slide, are dropped.
        if (At(r, {"background", "static", "file"}) || At(r, {"background", "transition", "from"})) sizes = &slide.from;
        if (At(r, {"background", "transition", "to"})) sizes = &slide.to;
        if (sizes) {
            SizedFile size{0, 0, {}};
            // A missing width or height stays 0. attributeNames ends with a null entry.
            for (int i = 0; attributeNames[i]; ++i) {
                if (std::string_view(attributeNames[i]) == "width") size.width = Number(attributeValues[i]);
                if (std::string_view(attributeNames[i]) == "height") size.height = Number(attributeValues[i]);
            }
            sizes->push_back(size);
        }
    }
    // These are pushed after the checks above, so those checks see the parent path; texts stays
    // the same length as stack.
    r.stack.emplace_back(element);
    r.texts.emplace_back();
}

void OnText(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
    auto& r = *static_cast<Reading*>(data);
    // Text goes only to the innermost open element, so a parent sees just the blanks between its
    // children.
    if (!r.texts.empty()) r.texts.back().append(text, length);
}

void OnEnd(GMarkupParseContext*, const gchar*, gpointer data, GError**) {
    auto& r = *static_cast<Reading*>(data);
    const std::string text = Trimmed(r.texts.back());
    Slide* slide = r.show.slides.empty() ? nullptr : &r.show.slides.back();
    StartTime& start = r.show.start;
    const std::pair<const char*, int*> clock[] = {{"year", &start.year},   {"month", &start.month},
                                                  {"day", &start.day},     {"hour", &start.hour},
                                                  {"minute", &start.minute}, {"second", &start.second}};
    for (const auto& [field, value] : clock)
        if (At(r, {"background", "starttime", field})) *value = Number(text.c_str());
    if (slide && (At(r, {"background", "static", "duration"}) || At(r, {"background", "transition", "duration"})))
        slide->seconds = g_ascii_strtod(text.c_str(), nullptr);
    if (slide && !text.empty()) {
        // A picture without sizes; with sizes its own text is only blanks.
        if (At(r, {"background", "static", "file"}) || At(r, {"background", "transition", "from"}))
            slide->from.push_back({-1, -1, InFolder(r, text)});
        if (At(r, {"background", "transition", "to"})) slide->to.push_back({-1, -1, InFolder(r, text)});
        if (!slide->from.empty() && slide->from.back().path.empty() &&
            (At(r, {"background", "static", "file", "size"}) || At(r, {"background", "transition", "from", "size"})))
            slide->from.back().path = InFolder(r, text);
        if (!slide->to.empty() && slide->to.back().path.empty() && At(r, {"background", "transition", "to", "size"}))
            slide->to.back().path = InFolder(r, text);
    }
    r.stack.pop_back();
    r.texts.pop_back();
}

}  // namespace

std::optional<Slideshow> ReadSlideshow(std::string_view text, const std::string& folder, std::string& why) {
    Reading reading;
    reading.folder = folder;
    // With no passthrough or error callbacks, comments and processing instructions are skipped.
    const GMarkupParser parser = {OnStart, OnEnd, OnText, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_PREFIX_ERROR_POSITION, &reading,
                                                              nullptr);
    GError* error = nullptr;
    // end_parse is what reports a document cut off with elements still open.
    const bool parsed = g_markup_parse_context_parse(context, text.data(), static_cast<gssize>(text.size()), &error) &&
                        g_markup_parse_context_end_parse(context, &error);
    g_markup_parse_context_free(context);
    // The context is already freed; only the GError is left to release.
    if (!parsed) {
        why = error ? error->message : "not well formed";
        g_clear_error(&error);
        return std::nullopt;
    }
    // A well-formed file with no static or transition under the root is still refused, which keeps
    // the slides of a returned show non-empty.
    if (reading.show.slides.empty()) {
        why = "it describes no slide";
        return std::nullopt;
    }
    return std::move(reading.show);
}

}  // namespace vermix::wayland
