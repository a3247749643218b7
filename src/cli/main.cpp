/*
 * Entry point of korvel-dxf: passes the arguments after the program name to cli::run, adding the
 * export launcher when built with KORVEL_EXPORT.
 */
#include "commands.h"
#ifdef KORVEL_EXPORT
#include "export_command.h"
#endif

#include <iostream>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
#ifdef KORVEL_EXPORT
    const cli::Command more[] = {cli::export_launcher};
    return cli::run(args, std::cout, std::cerr, more);
#else
    return cli::run(args, std::cout, std::cerr);
#endif
}
