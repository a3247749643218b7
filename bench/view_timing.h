// Timing helpers of the benchmarks that measure the canvas: wall clock, this thread's processor
// time, and one full paint of the canvas's viewport into an image.
#pragma once

#include "view/canvas.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <time.h>

namespace bench {

inline double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// Processor time of this thread: the machine may be shared, the wall clock is not enough.
inline double cpu_s()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Milliseconds of processor time of the whole process: a repaint runs on two threads.
inline double process_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Seconds to paint the viewport.
inline double paint(korvel::Canvas& canvas, QImage& image)
{
    QElapsedTimer t;
    t.start();
    image.fill(Qt::white);
    QPainter p(&image);
    canvas.viewport()->render(&p);
    return seconds(t);
}

}  // namespace bench
