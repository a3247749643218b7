// While many entity items change, their repaint requests are dropped; the whole view is
// repainted once at the end instead of merging thousands of rectangles.
#pragma once

#include <QWidget>

namespace korvel {

class BatchRepaint {
public:
    explicit BatchRepaint(QWidget* viewport) : viewport_(viewport), was_(viewport->updatesEnabled())
    {
        viewport_->setUpdatesEnabled(false);
    }
    ~BatchRepaint() { viewport_->setUpdatesEnabled(was_); }
    BatchRepaint(const BatchRepaint&) = delete;
    BatchRepaint& operator=(const BatchRepaint&) = delete;

private:
    QWidget* viewport_;
    bool was_;
};

}  // namespace korvel
