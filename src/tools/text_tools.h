// The text tools: a click opens an editor on the drawing where the text is typed at its real
// size; validating it makes a TEXT (one line) or an MTEXT (several lines, or always for the
// multi-line tool), abandoning it makes nothing.
#pragma once

#include "tools/base_tool.h"

#include <functional>

namespace korvel {

class TextTool : public BaseTool {
public:
    explicit TextTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    bool cancel() override;

    // The height of a new text in drawing units: the setting, else about 20 pixels on screen.
    double text_height() const;
    bool editing() const { return static_cast<bool>(editor); }

protected:
    virtual bool multiline() const { return false; }
    virtual QString prompt() const;

private:
    void commit(QPointF at, double height, QString text);

    // Abandons the editor open for this tool; empty when none is.
    std::function<void()> editor;
};

class MTextTool : public TextTool {
public:
    using TextTool::TextTool;

protected:
    bool multiline() const override { return true; }
    QString prompt() const override;
};

}  // namespace korvel
