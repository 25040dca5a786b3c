#include "cli/cli.hpp"

int main(int argc, char** argv) { return brivok_cli::main(argc, argv); }
