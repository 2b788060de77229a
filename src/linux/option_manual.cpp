// Writes a manual page from its template, the line ".\" OPTIONS" replaced
// by the options the program takes, from the one option table, so that the
// page and the usage text cannot tell different stories.
//   vermix_option_manual x11|wayland TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "options.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vermix_option_manual x11|wayland TEMPLATE OUTPUT\n");
        return 2;
    }
    const std::string which = argv[1];
    const auto program = which == "wayland" ? vermix::linux_saver::Program::Wayland : vermix::linux_saver::Program::X11;
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "vermix_option_manual: cannot read %s\n", argv[2]);
        return 1;
    }
    std::ostringstream page;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        if (line == ".\\\" OPTIONS") {
            page << vermix::linux_saver::ManualOptions(program);
            replaced = true;
        } else {
            page << line << '\n';
        }
    }
    std::ofstream out(argv[3]);
    out << page.str();
    if (!replaced || !out.flush()) {
        std::fprintf(stderr, "vermix_option_manual: %s\n", replaced ? "cannot write the page" : "no OPTIONS line");
        return 1;
    }
    return 0;
}
