// The commands of korvel-dxf: info, convert and audit, and the program's help and version. A
// command that needs more than the DXF library (the export, which paints with Qt) is handed to
// `run` by the program that links it.
#pragma once

#include "dxf/drawing.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Exit codes.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;   // unreadable file, failed write, audit errors
inline constexpr int exit_usage = 2;     // wrong usage, version not available

// What `info` reports about a drawing.
struct Summary {
    std::string version;                          // $ACADVER, such as "AC1032"
    std::optional<std::int64_t> units;            // $INSUNITS
    std::vector<std::string> layers;
    std::vector<std::string> blocks;              // block definitions, model and paper spaces excluded
    std::vector<std::string> layouts;             // model and paper spaces ("*Model_Space", "*Paper_Space")
    std::int64_t modelspace_count = 0;
    std::map<std::string, std::int64_t> modelspace_types;
};
Summary summarize(const dxf::Drawing& d);
std::string summary_json(const Summary& s);
std::string summary_text(const Summary& s);

// "R2000" -> "AC1015" (release names or version codes, any case); nullopt when unknown.
std::optional<std::string_view> version_code(std::string_view name);
// "AC1015" -> "R2000"; empty when unknown.
std::string_view release_name(std::string_view code);

// A command: its name, its lines of the usage text, and what runs it with the whole argument
// list (the command's name first).
struct Command {
    std::string_view name, usage;
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
};

// Runs korvel-dxf with its arguments (without the program name), its own commands and `more`;
// returns the exit code.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        std::span<const Command> more = {});

// What the commands share.
// The arguments after the command: positional ones and the options among `known`, which says
// whether each takes a value. `error` says what is wrong, empty when nothing is.
struct Parsed {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::string error;
};
Parsed parse(const std::vector<std::string>& args, const std::map<std::string, bool>& known);
// Reports a wrong usage on `err` with the usage text of `commands`; returns exit_usage.
int usage_error(std::ostream& err, std::string_view message, std::span<const Command> more = {});
// `s` on one line, whatever it holds.
std::string one_line(std::string_view s);

}  // namespace cli
