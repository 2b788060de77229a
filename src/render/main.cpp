// vermix-render: runs the saver's animation headlessly from a fixed seed and
// writes the screen, the texture and the colony's state to files.
#include <iostream>
#include <string>
#include <vector>

#include "options.h"
#include "render.h"
#include "vermix_version.h"

int main(int argc, char** argv) {
    using namespace vermix::render;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedCommandLine parsed = ParseCommandLine(args);
    switch (parsed.kind) {
        case ParsedCommandLine::Kind::Help:
            std::cout << UsageText();
            return std::cout.flush() ? 0 : 1;
        case ParsedCommandLine::Kind::Version:
            std::cout << "vermix-render " VERMIX_VERSION "\n";
            return std::cout.flush() ? 0 : 1;
        case ParsedCommandLine::Kind::Error:
            std::cerr << "vermix-render: " << parsed.error << " (try --help)\n";
            return kExitBadInput;
        case ParsedCommandLine::Kind::Run:
            break;
    }
    return RunRender(parsed.options, std::cerr);
}
