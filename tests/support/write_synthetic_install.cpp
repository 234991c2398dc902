// Writes the synthetic installation into a folder, so the program itself can be started on
// it: write_synthetic_install <folder>.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tests/support/synthetic_install.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    try {
        velmora::testkit::SyntheticInstall().writeTo(std::filesystem::path(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "write_synthetic_install: %s\n", e.what());
        return 1;
    }
    return 0;
}
