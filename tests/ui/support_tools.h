// Driving the real main window as a user would: mouse on the canvas, keys where the focus is,
// typed commands and coordinates.
#pragma once

#include "core/support_drawing.h"

#include <QLineF>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <vector>

namespace korvel {
class Canvas;
class Document;
class MainWindow;
}

namespace korvel::test {

// Shows the window at a known size and zoom 1, focused on the canvas, with snapping and tracking
// off: the tools get the drawing point under the pixel (tests of snapping turn it back on).
void show_for_input(MainWindow& w);

// The drawing point under a viewport pixel.
QPointF drawing_at(const Canvas& c, QPoint pixel);
void mouse_move(Canvas& c, QPoint pixel, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A move to the pixel, then a press and a release there.
void click(Canvas& c, QPoint pixel, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A key pressed where the keyboard focus is (the canvas when nothing has it).
void key(MainWindow& w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Types `text` where the keyboard focus is (the canvas hands it to the command line), then
// Return in the command line. False when the command line refused the text.
bool enter(MainWindow& w, const QString& text);

bool near(QPointF a, QPointF b, double tolerance = 1e-9);

}  // namespace korvel::test
