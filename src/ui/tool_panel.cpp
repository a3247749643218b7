/*
 * Builds the scrollable panel of tool buttons from the tool table. make_sections walks
 * tool_table() once, skips tools of family none and opens a new titled section whenever the family
 * changes. entries_of expands the circle into one entry per way of drawing it and the shape tool
 * into one entry per shape type. The constructor creates one checkable button per entry in section
 * order and keeps each button with its entry, so set_active can check the button for the window's
 * current tool and sub-mode.
 */
#include "tool_panel.h"

#include "icons.h"
#include "main_window.h"

#include "core/shapes.h"
#include "tools/tool_table.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>

namespace korvel {

namespace {

// The size is passed explicitly because a string_view need not end in a null character.
QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The circle has a button for each way of drawing it; its sub-modes are the circle tool's modes.
struct Variant {
    std::string_view sub_mode, label, icon;
};
constexpr Variant CIRCLE_WAYS[] = {
    {"center_radius", "Cercle (centre, rayon)", "circle_center"},
    {"2points", "Cercle (2 points)", "circle_2pts"},
};

std::vector<ToolEntry> entries_of(const ToolInfo& tool)
{
    const QString name = utf8(tool.name);
    if (tool.name == "circle") {
        std::vector<ToolEntry> out;
        // Both circle entries carry the tool name "circle" with different sub-modes, so the two
        // buttons start the same tool in different modes.
        for (const Variant& v : CIRCLE_WAYS) out.push_back({name, utf8(v.sub_mode), utf8(v.label), utf8(v.icon)});
        return out;
    }
    if (tool.name == "shape") {
        std::vector<ToolEntry> out;
        for (const ShapeType& type : SHAPE_TYPES)
            out.push_back({name, utf8(type.name), utf8(type.label), "shape_" + utf8(type.name)});
        return out;
    }
    // Every other tool gets a single entry with no sub-mode, which button() matches only against a
    // null sub-mode.
    return {{name, std::nullopt, utf8(panel_label(tool)), utf8(tool.icon)}};
}

std::vector<ToolSection> make_sections()
{
    std::vector<ToolSection> sections;
    std::optional<ToolFamily> family;
    for (const ToolInfo& tool : tool_table()) {
        if (tool.family == ToolFamily::none) continue;
        // Only the previous family is compared, so tools must be adjacent in the table to share a
        // section. A family that comes back after another one starts a second section with the
        // same title.
        if (tool.family != family) {
            sections.push_back({utf8(family_title(tool.family)), {}});
            family = tool.family;
        }
        for (ToolEntry& entry : entries_of(tool)) sections.back().entries.push_back(std::move(entry));
    }
    return sections;
}

const char* const PANEL_STYLE = R"(
QLabel#section_title { color: #8ab4d8; font-weight: bold; padding: 6px 2px 2px 2px; border-bottom: 1px solid #3c3c3c; }
QToolButton { text-align: left; padding: 4px 6px; border: 1px solid transparent; border-radius: 3px; }
QToolButton:hover { background-color: #3c3c3c; border: 1px solid #505050; }
QToolButton:checked { background-color: #094771; border: 1px solid #0078d4; }
)";

}  // namespace

// Computed once, when the program's statics are initialised, and shared by every panel.
const std::vector<ToolSection> TOOL_SECTIONS = make_sections();

ToolPanel::ToolPanel(MainWindow* main_window) : main_window_(main_window)
{
    auto* content = new QWidget;
    // Set on the content widget, so the sheet styles only this panel's titles and buttons. The
    // titles match it through the "section_title" object name set below.
    content->setStyleSheet(PANEL_STYLE);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 8);
    layout->setSpacing(2);
    for (const ToolSection& section : TOOL_SECTIONS) {
        auto* title = new QLabel(section.title, content);
        title->setObjectName("section_title");
        layout->addWidget(title);
        for (const ToolEntry& entry : section.entries) {
            auto* b = new QToolButton(content);
            b->setText(entry.label);
            b->setIcon(create_icon(entry.icon));
            b->setIconSize(QSize(20, 20));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setCheckable(true);
            b->setAutoRaise(true);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The keys stay with the drawing: a tool chosen here reads what is typed next.
            b->setFocusPolicy(Qt::NoFocus);
            // The lambda holds its own copy of the entry, which stays valid when the buttons
            // vector grows and moves its elements.
            connect(b, &QToolButton::clicked, this, [this, entry] {
                main_window_->set_active_tool(entry.tool, entry.sub_mode);
                // The check follows the window's state even when the tool could not start.
                set_active(main_window_->active_tool.value_or(QString()), main_window_->active_sub_mode);
            });
            layout->addWidget(b);
            buttons.push_back({entry, b});
        }
    }
    layout->addStretch(1);
    setWidget(content);
    // Resizable content lets the buttons stretch to the panel's width. With the horizontal bar
    // off, only vertical scrolling remains.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(200);
}

QToolButton* ToolPanel::button(const QString& tool_name, const std::optional<QString>& sub_mode) const
{
    for (const Button& b : buttons)
        if (b.entry.tool == tool_name && b.entry.sub_mode == sub_mode) return b.widget;
    return nullptr;
}

void ToolPanel::set_active(const QString& tool_name, const std::optional<QString>& sub_mode)
{
    // An exact match on tool and sub-mode comes first. Failing that, the first button of the same
    // tool is used: the circle tool in a sub-mode without a button checks the first circle button.
    QToolButton* target = button(tool_name, sub_mode);
    for (const Button& b : buttons) {
        if (target) break;
        if (b.entry.tool == tool_name) target = b.widget;
    }
    // Checks only the target, so every other button is unchecked, and all of them are when nothing
    // matched.
    for (const Button& b : buttons) b.widget->setChecked(b.widget == target);
}

}  // namespace korvel
