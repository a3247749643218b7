// gen_plan N OUT.dxf [--dxf-version R2018]: writes a building plan of N model-space entities.
#include "arguments.h"
#include "plan.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    constexpr const char* usage = "gen_plan N SORTIE.dxf [--dxf-version R2000|R2004|R2007|R2010|R2013|R2018]";
    auto refuse = [&](const std::string& what) { return bench_args::refuse("gen_plan", what, usage); };
    std::string out, version = "R2018";
    std::optional<long long> n;
    // Options may appear anywhere; the first plain argument is the count and the second is the
    // output file.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // "--version" was the first spelling of the option.
        if (a == "--dxf-version" || a == "--version") {
            if (i + 1 >= argc) return refuse("l'option « " + a + " » attend une version");
            version = argv[++i];
        } else if (a.rfind("--dxf-version=", 0) == 0 || a.rfind("--version=", 0) == 0) {
            version = a.substr(a.find('=') + 1);
        } else if (a.size() > 1 && a[0] == '-') {
            return refuse("option inconnue « " + a + " »");
        } else if (!n) {
            // bench_args::count refuses zero, signs, suffixes and more than 15 digits.
            if (!(n = bench_args::count(a))) return refuse("nombre d'entités attendu, pas « " + a + " »");
        } else if (out.empty()) {
            out = a;
        } else {
            return refuse("argument de trop « " + a + " »");
        }
    }
    // plan::version_code gives an empty code for a version it does not know, which is refused
    // below.
    const std::string_view code = plan::version_code(version);
    // Missing arguments are reported before an unknown version.
    if (!n || out.empty()) return refuse("un nombre d'entités et un fichier de sortie sont attendus");
    if (code.empty()) return refuse("version inconnue « " + version + " »");
    try {
        auto d = plan::generate(std::size_t(*n), code);
        // The count is read from the generated document rather than echoed from N.
        const std::size_t count = d->modelspace().entities().size();
        dxf::save(*d, out);
        std::printf("%s : %zu entités, version %s\n", out.c_str(), count, std::string(code).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_plan : %s\n", e.what());
        return 1;
    }
    return 0;
}
