// gen_plan N OUT.dxf [--version R2018]: writes a building plan of N model-space entities.
#include "plan.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    std::string out, version = "R2018";
    long long n = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version" && i + 1 < argc) version = argv[++i];
        else if (a.rfind("--version=", 0) == 0) version = a.substr(10);
        else if (n < 0) n = std::atoll(a.c_str());
        else if (out.empty()) out = a;
        else n = 0;
    }
    const std::string_view code = plan::version_code(version);
    if (n <= 0 || out.empty() || code.empty()) {
        std::fprintf(stderr, "Utilisation : gen_plan N SORTIE.dxf [--version R2000|R2004|R2007|R2010|R2013|R2018]\n");
        return 2;
    }
    try {
        auto d = plan::generate(std::size_t(n), code);
        const std::size_t count = d->modelspace().entities().size();
        dxf::save(*d, out);
        std::printf("%s : %zu entités, version %s\n", out.c_str(), count, std::string(code).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_plan : %s\n", e.what());
        return 1;
    }
    return 0;
}
