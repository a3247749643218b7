// The benchmark programs' arguments: what a program does not understand is refused with its usage
// line, before any work is done.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace bench_args {

// Prints the refusal and the usage line; the exit code of a wrong usage.
inline int refuse(std::string_view program, std::string_view what, const char* usage)
{
    std::fprintf(stderr, "%.*s : %.*s\nUtilisation : %s\n", int(program.size()), program.data(), int(what.size()),
                 what.data(), usage);
    return 2;
}

// A whole positive number, nothing else ("12", not "12k", "-3" or "plan.dxf").
inline std::optional<long long> count(std::string_view text)
{
    if (text.empty() || text.size() > 15) return std::nullopt;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n > 0 ? std::optional(n) : std::nullopt;
}

// The one optional argument of a program timing a plan of N entities: N, or the exit code of a
// refusal.
inline std::optional<int> entity_count(int argc, char** argv, std::string_view program, const char* usage,
                                       std::size_t& n)
{
    if (argc > 2) return refuse(program, "un seul argument est attendu", usage);
    if (argc == 2) {
        const auto given = count(argv[1]);
        if (!given) return refuse(program, std::string("nombre d'entités attendu, pas « ") + argv[1] + " »", usage);
        n = std::size_t(*given);
    }
    return std::nullopt;
}

}  // namespace bench_args
