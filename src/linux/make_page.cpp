// Writes a page for people from its template, so that the page and the
// programs cannot tell different stories: the line ".\" OPTIONS" becomes the
// options the program takes, from the one option table, the line
// ".\" SYNOPSIS" the same options as a synopsis, and the figures of the
// tick rules ({tick} ...) are written in from the code's constants.
// Used at build time for the manual pages and XScreenSaver's settings file.
//   vermix_make_page x11|wayland TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <string>

#include "options.h"

int main(int argc, char** argv) {
    using vermix::linux_saver::Program;
    if (argc != 4 || (std::string(argv[1]) != "x11" && std::string(argv[1]) != "wayland")) {
        std::fprintf(stderr, "usage: vermix_make_page x11|wayland TEMPLATE OUTPUT\n");
        return 2;
    }
    const Program program = std::string(argv[1]) == "wayland" ? Program::Wayland : Program::X11;
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "vermix_make_page: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string page;
    bool manual = false, listed = false;
    for (std::string line; std::getline(in, line);) {
        if (page.empty() && line.starts_with(".TH ")) manual = true;
        if (line == ".\\\" OPTIONS") {
            page += vermix::linux_saver::ManualOptions(program);
            listed = true;
        } else if (line == ".\\\" SYNOPSIS") {
            page += vermix::linux_saver::ManualSynopsis(program);
        } else {
            page += line + '\n';
        }
    }
    // A manual page without its option list would go out silently short.
    if (manual && !listed) {
        std::fprintf(stderr, "vermix_make_page: %s has no OPTIONS line\n", argv[2]);
        return 1;
    }
    if (!vermix::linux_saver::FillFigures(page)) {
        std::fprintf(stderr, "vermix_make_page: %s names a figure not known ({name})\n", argv[2]);
        return 1;
    }
    std::ofstream out(argv[3]);
    out << page;
    if (!out.flush()) {
        std::fprintf(stderr, "vermix_make_page: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
