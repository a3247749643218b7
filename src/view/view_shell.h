// What the canvas asks of the window around it. The view sits below the application shell, so it
// reaches the shell only through this interface, which the main window implements; a canvas with
// no shell (in tests and benchmarks) goes without these services.
#pragma once

#include <QString>

class QKeyEvent;

namespace korvel {

class ViewShell {
public:
    virtual ~ViewShell() = default;

    // A one-line message to the user.
    virtual void print_msg(const QString& text) = 0;
    virtual void set_active_tool(const QString& name) = 0;
    virtual void repeat_last_command() = 0;
    // Typed characters go on in the command line's entry. True when taken.
    virtual bool append_to_command_line(const QString& text) = 0;
    // A key that neither the tool nor the canvas took: the window's own shortcuts. True when one
    // of them acted.
    virtual bool handle_window_key(const QKeyEvent& event) = 0;
};

}  // namespace korvel
