// The one table of the interactive tools: for each registry name its labels, icon, command names,
// help entry, family and, once its class exists, how to make it. The registry, the menus, the
// command line, the help and the tool panel are all built from it.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace korvel {

class BaseTool;
class ToolContext;

// The tool panel's sections, in their order; `none` for the tools without a button.
enum class ToolFamily { selection, drawing, shapes, modification, annotation, measure_and_blocks, none };

// The submenu of the "Outils" menu that lists a tool, if any.
enum class ToolMenu { none, drawing, modification, annotation };

using ToolFactory = std::unique_ptr<BaseTool> (*)(ToolContext*);

template <class Tool>
std::unique_ptr<BaseTool> make_tool(ToolContext* context)
{
    return std::make_unique<Tool>(context);
}

// Texts are UTF-8.
struct ToolInfo {
    std::string_view name;
    // As the menus show it.
    std::string_view label;
    // As the tool panel's button shows it, where it differs from `label`.
    std::string_view panel_label;
    std::string_view icon;
    // Upper case, separated by one space; the first is the one menus and help show.
    std::string_view commands;
    // The tool's name in the help's list of commands.
    std::string_view help;
    ToolFamily family;
    ToolMenu menu;
    // None while the tool's class does not exist.
    ToolFactory make = nullptr;
};

// Every tool, in the tool panel's order.
std::span<const ToolInfo> tool_table();

const ToolInfo* find_tool(std::string_view name);
// The tool a command name starts; the name as typed in upper case.
const ToolInfo* tool_for_command(std::string_view command);

std::vector<std::string_view> command_names(const ToolInfo& tool);
// The command name shown in menus and help; empty for a tool without one.
std::string_view shown_command(const ToolInfo& tool);
std::string_view panel_label(const ToolInfo& tool);

// The title of a tool panel section.
std::string_view family_title(ToolFamily family);

}  // namespace korvel
