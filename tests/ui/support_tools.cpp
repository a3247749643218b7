/*
 * Drives a real MainWindow the way a user would. Mouse events go straight to the canvas viewport
 * at given pixels, keys go to whichever widget holds the focus, and typed text is checked against
 * the command line. show_for_input has to run first: it makes the window exposed and active, which
 * focus-based key delivery needs, and it asserts zoom 1 so pixels and drawing units correspond.
 */
#include "support_tools.h"

#include "core/document.h"
#include "view/canvas.h"
#include "ui/command_line.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>

namespace korvel::test {

void show_for_input(MainWindow& w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.canvas->setFocus();
    QCOMPARE(w.canvas->zoom(), 1.0);
    w.canvas->toggle_snapping(false);
    // Snapping and tracking are turned off so a click lands exactly on drawing_at(pixel).
    w.canvas->tracking_enabled = false;
}

// The inverse viewport transform turns a viewport pixel into drawing coordinates.
QPointF drawing_at(const Canvas& c, QPoint pixel) { return c.viewportTransform().inverted().map(QPointF(pixel)); }

namespace {

void send_mouse(Canvas& c, QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::MouseButtons buttons,
                Qt::KeyboardModifiers modifiers)
{
    QWidget* vp = c.viewport();
    // The local position is in viewport coordinates and the global one comes from mapToGlobal. The
    // event is sent to the viewport, where a graphics view receives its mouse input.
    QMouseEvent ev(type, QPointF(pixel), vp->mapToGlobal(QPointF(pixel)), button, buttons, modifiers);
    QApplication::sendEvent(vp, &ev);
}

}  // namespace

void mouse_move(Canvas& c, QPoint pixel, Qt::KeyboardModifiers modifiers)
{
    send_mouse(c, QEvent::MouseMove, pixel, Qt::NoButton, Qt::NoButton, modifiers);
}

void click(Canvas& c, QPoint pixel, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    mouse_move(c, pixel, modifiers);
    send_mouse(c, QEvent::MouseButtonPress, pixel, button, button, modifiers);
    // The press reports the button as held, while the release reports no buttons held, as Qt does.
    send_mouse(c, QEvent::MouseButtonRelease, pixel, button, Qt::NoButton, modifiers);
}

void key(MainWindow& w, int k, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : w.canvas, static_cast<Qt::Key>(k), modifiers);
}

bool enter(MainWindow& w, const QString& text)
{
    // Each character is sent to the current focus widget on its own, because an early key may move
    // the focus from the canvas to the command line.
    for (QChar ch : text) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClicks(target ? target : w.canvas, QString(ch));
    }
    QLineEdit* input = w.command_line->input;
    // When the text did not all reach the command line, Return is never pressed.
    if (input->text() != text) {
        qWarning() << "the command line holds" << input->text() << "instead of" << text;
        return false;
    }
    QTest::keyClick(input, Qt::Key_Return);
    // Only the last log line is checked, against the two prefixes this function treats as a
    // refusal.
    const QString answer = w.command_line->log->toPlainText().section('\n', -1);
    return !answer.startsWith(QString::fromUtf8("Saisie « ")) && !answer.startsWith("Commande inconnue");
}

bool near(QPointF a, QPointF b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

}  // namespace korvel::test
