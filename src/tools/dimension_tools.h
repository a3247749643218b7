// The dimension tools: a linear dimension (horizontal or vertical, by the two measured points and
// a third click for its line) and an angular one (vertex, a point on each side, the arc's place).
#pragma once

#include "tools/base_tool.h"

#include <QString>

class QKeyEvent;

namespace korvel {

// The height of a dimension's text in drawing units: the setting, else about 18 pixels on screen.
double auto_dimension_text_height(const ToolContext& context);

class DimensionTool : public BaseTool {
public:
    explicit DimensionTool(ToolContext* context) : BaseTool(context) {}

    static inline const QString LABEL = QString::fromUtf8("Cotation linéaire");

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;

    double auto_text_height() const { return auto_dimension_text_height(*context); }

private:
    void clear();
};

class AngularDimensionTool : public BaseTool {
public:
    explicit AngularDimensionTool(ToolContext* context) : BaseTool(context) {}

    static inline const QString LABEL = QString::fromUtf8("Cotation angulaire");

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
};

}  // namespace korvel
