// The "Outils" dock's panel: one named button per drawing command, grouped by family under
// section titles, every predefined shape on its own line, the active tool's button checked.
#pragma once

#include <QScrollArea>
#include <QString>

#include <optional>
#include <vector>

class QToolButton;

namespace korvel {

class MainWindow;

struct ToolEntry {
    QString tool;
    std::optional<QString> sub_mode;
    QString label;
    QString icon;
};

struct ToolSection {
    QString title;
    std::vector<ToolEntry> entries;
};

// The panel's sections in order, made from the tool table: each tool with a family in its
// family's section, the circle once per way of drawing it, the shape tool once per shape.
extern const std::vector<ToolSection> TOOL_SECTIONS;

class ToolPanel : public QScrollArea {
    Q_OBJECT

public:
    explicit ToolPanel(MainWindow* main_window);

    struct Button {
        ToolEntry entry;
        QToolButton* widget;
    };
    // In the order of TOOL_SECTIONS.
    std::vector<Button> buttons;

    // Checks the button of the tool with that sub-mode, else the tool's first button, else none;
    // every other button is unchecked.
    void set_active(const QString& tool_name, const std::optional<QString>& sub_mode = std::nullopt);
    // The button of exactly that entry; none when the panel has no such button.
    QToolButton* button(const QString& tool_name, const std::optional<QString>& sub_mode) const;

private:
    MainWindow* main_window_;
};

}  // namespace korvel
