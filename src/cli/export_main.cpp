// korvel-dxf-export: korvel-dxf with its export command, which paints with Qt. korvel-dxf hands
// the export to it.
#include "export_command.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const cli::Command more[] = {cli::export_command};
    return cli::run(args, std::cout, std::cerr, more);
}
