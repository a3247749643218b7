#include "busy_progress.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>

namespace korvel {

namespace {

// Shorter waits show only the cursor: a dialog flashing up and away is worse than none.
constexpr qint64 kShowAfterMs = 400;
constexpr qint64 kRepaintEveryMs = 80;

}  // namespace

BusyProgress::BusyProgress(QWidget* parent, const QString& label) : parent_(parent), label_(label)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    clock_.start();
}

BusyProgress::~BusyProgress()
{
    delete dialog_;
    QApplication::restoreOverrideCursor();
}

void BusyProgress::set_stage(const QString& label)
{
    label_ = label;
    if (dialog_) dialog_->setLabelText(label);
    step(0.0);
}

void BusyProgress::step(double fraction)
{
    show_if_long();
    if (!dialog_) return;
    dialog_->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0));
    if (since_shown_.elapsed() < kRepaintEveryMs) return;
    since_shown_.restart();
    // Only painting and timers: clicks and keys wait until the operation is over, so nothing can
    // act on the drawing half way.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

dxf::Progress BusyProgress::callback()
{
    return [this](double fraction) { step(fraction); };
}

void BusyProgress::show_if_long()
{
    if (dialog_ || clock_.elapsed() < kShowAfterMs) return;
    dialog_ = new QProgressDialog(label_, QString(), 0, 100, parent_);
    dialog_->setWindowTitle("Korvel");
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->show();
    since_shown_.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace korvel
