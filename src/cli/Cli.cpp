#include "cli/Cli.h"

#include <cstdio>

namespace brevimo {

int RunCli(int, char**) {
    std::puts("brevimo-cli");
    return 0;
}

}  // namespace brevimo
