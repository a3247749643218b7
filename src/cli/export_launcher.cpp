/*
 * Runs the export by replacing this process with korvel-dxf-export from the directory of the
 * running executable, found through /proc/self/exe. The arguments pass unchanged after a program
 * name, so the other program sees the same command line.
 */
#include "export_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

// The program of the export, beside this one; empty when this program's place is unknown.
std::string export_program()
{
    std::string self(4096, '\0');
    // One byte is kept free; readlink writes no terminating zero, so the string is cut to the
    // count it returns.
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return {};
    self.resize(std::size_t(n));
    // Keeps the directory with its trailing slash: "/usr/bin/korvel-dxf" gives
    // "/usr/bin/korvel-dxf-export".
    return self.substr(0, self.rfind('/') + 1) + "korvel-dxf-export";
}

int launch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const std::string program = export_program();
    std::vector<char*> argv{const_cast<char*>("korvel-dxf")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Text still buffered would be lost once execv replaces the process.
    out.flush();
    err.flush();
    // execv returns only when it fails, leaving the reason in errno.
    if (!program.empty()) execv(program.c_str(), argv.data());
    err << "korvel-dxf : l'export est indisponible : « " << one_line(program) << " » ne démarre pas ("
        << std::strerror(errno) << ")\n";
    return exit_failure;
}

}  // namespace

const Command export_launcher{"export", export_usage, launch};

}  // namespace cli
