#include "cli/Cli.h"

int main(int argc, char** argv) {
    return brevimo::RunCli(argc, argv);
}
