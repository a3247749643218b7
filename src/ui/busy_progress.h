// A long file operation seen by the user: the wait cursor at once, and a progress dialog once
// the operation has lasted long enough to be noticed.
#pragma once

#include "dxf/progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace korvel {

class BusyProgress {
public:
    BusyProgress(QWidget* parent, const QString& label);
    ~BusyProgress();
    BusyProgress(const BusyProgress&) = delete;
    BusyProgress& operator=(const BusyProgress&) = delete;

    // The next stage of the operation, its share done starting again from 0.
    void set_stage(const QString& label);
    void step(double fraction);
    // A callback for the DXF library and the canvas, reporting into this object.
    dxf::Progress callback();

private:
    void show_if_long();

    QWidget* parent_;
    QString label_;
    QElapsedTimer clock_;
    QElapsedTimer since_shown_;
    QPointer<QProgressDialog> dialog_;
};

}  // namespace korvel
