/*
 * Tests the main window's status bar: its starting layout and colours, the coordinate text built
 * from canvas mouse moves, zoom, document units and active layer, and the links between the five
 * drawing-aid buttons and the other controls. Those links run to function keys, menu actions,
 * canvas flags and stored settings. Each test builds a fresh MainWindow after init() has called
 * use_private_settings, so values stored before construction decide the start state. The snap-mode
 * context menu is driven by right_click_and_choose. It queues a timer callback before sending the
 * context-menu event, so the callback can act on the menu while it is open.
 */
#include "core/document.h"
#include "core/settings.h"
#include "core/support_env.h"
#include "view/canvas.h"
#include "ui/main_window.h"
#include "ui/status_bar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "test_main.h"
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace test_status_bar {

using namespace korvel;

}  // namespace test_status_bar
// Lets DrawingAid sit in a QTest data column so aid_table_data can store it and QFETCH can read it
// back; the macro has to be used at global scope, hence the closed and reopened namespace.
Q_DECLARE_METATYPE(korvel::DrawingAid)
namespace test_status_bar {

namespace {

// One non-separator action as it was while the menu was open, copied out before the menu closes.
struct MenuEntry {
    QString text;
    bool checked;
};

// Right-clicks "ACCROCHAGE" and, once the snap-mode menu is up, records its entries and chooses
// the one labelled `choice` (an empty choice closes the menu without choosing).
std::vector<MenuEntry> right_click_and_choose(StatusBar& bar, const QString& choice)
{
    std::vector<MenuEntry> seen;
    // pick is a std::function so the lambda can queue itself again by name; it captures seen,
    // choice and itself by reference, and seen is returned only after sendEvent comes back.
    std::function<void()> pick = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The zero-delay timer can fire before the menu is up, so it retries every 10 ms until the
        // active popup is a QMenu.
        if (!menu) {
            QTimer::singleShot(10, pick);
            return;
        }
        // Separators are skipped, so snap_menu_choices sees exactly ten entries: eight modes, then
        // the all-on and all-off actions.
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) seen.push_back({a->text(), a->isChecked()});
        // Escape closes the menu without triggering anything; snap_menu_without_choice checks that
        // settings and messages stay untouched.
        if (choice.isEmpty()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        // The match is on the exact text, accented characters included; Return then triggers the
        // highlighted action.
        for (QAction* a : menu->actions())
            if (a->text() == choice) menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
    };
    // Queued before the event is sent, so it runs once control reaches an event loop while the
    // menu is handling the right click.
    QTimer::singleShot(0, pick);
    QToolButton* snap = bar.button(DrawingAid::snap);
    const QPoint at = snap->rect().center();
    // The event carries both the local centre of the button and that point mapped to global
    // coordinates, as a real right click would.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, snap->mapToGlobal(at));
    QCoreApplication::sendEvent(snap, &event);
    return seen;
}

// The negative y scale flips the view so drawing y grows upward; zoom is the pixels-per-unit
// factor that the grid step shown in the coordinate text depends on.
void set_zoom(Canvas& canvas, double zoom) { canvas.setTransform(QTransform::fromScale(zoom, -zoom)); }

}  // namespace

class TestStatusBar : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init before every test function, so each test calls use_private_settings before
    // it writes settings or builds a window.
    void init() { test::use_private_settings(); }

    void start_state()
    {
        MainWindow w;
        StatusBar* bar = w.status_bar;
        QCOMPARE(w.statusBar(), bar);
        // Before any mouse move the coordinates read zero to four decimals, with no grid or layer
        // part.
        QCOMPARE(bar->coord_label->text(), QString("  X: 0.0000   Y: 0.0000  "));
        QVERIFY(bar->info_label->text().isEmpty());
        QCOMPARE(bar->unit_label->text(), QString::fromUtf8("  Unité : m  "));
        const QStringList texts{"GRILLE", "MAGNET", "ACCROCHAGE", "ORTHO", QString::fromUtf8("REPÉRAGE")};
        // Same order as toggle_buttons: every aid starts checked except ORTHO.
        const std::array<bool, 5> checked{true, true, true, false, true};
        for (int i = 0; i < 5; ++i) {
            QToolButton* b = bar->toggle_buttons[i];
            QCOMPARE(b->text(), texts[i]);
            QVERIFY(b->isCheckable());
            QVERIFY(b->autoRaise());
            QCOMPARE(b->isChecked(), checked[i]);
            // The widgets left to right: coordinates, information, the buttons in order, the unit.
            QVERIFY(b->x() > bar->info_label->x());
            if (i > 0) QVERIFY(b->x() > bar->toggle_buttons[i - 1]->x());
            QVERIFY(b->x() < bar->unit_label->x());
        }
        // The snap button alone has a second tooltip line, because it alone opens a menu on right
        // click.
        QCOMPARE(bar->button(DrawingAid::snap)->toolTip(),
                 QString::fromUtf8("Accrochage aux objets (F3)\nClic droit : choisir les modes"));
    }

    // The checked buttons stand out from the bar in their own colour. With KORVEL_SCREENSHOTS set
    // to a folder, the bottom of the window is saved there as status_bar.png.
    void looks()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A fixed zoom keeps the coordinate text, and so the width of the information label beside
        // it, the same from run to run.
        set_zoom(*w.canvas, 1.0);
        emit w.canvas->mouse_moved(QPointF(12.5, -3.25));
        w.status_bar->set_info(QString::fromUtf8("2/3 objets superposés — recliquez pour le suivant"));
        // Magnet starts checked, so this click unchecks it, leaving grid and snap checked while
        // magnet and ortho are unchecked.
        QTest::mouseClick(w.status_bar->button(DrawingAid::magnet), Qt::LeftButton);
        // Lets the updates posted by the click run before the bar is grabbed.
        QCoreApplication::processEvents();

        const QImage bar = w.status_bar->grab().toImage();
        const auto colour_inside = [&](DrawingAid aid) {
            const QRect r = w.status_bar->button(aid)->geometry();
            // Samples 3 px inside the button's left edge at mid-height.
            return bar.pixelColor(r.left() + 3, r.center().y()).name();
        };
        // Checked buttons show a colour that differs from the bar's; unchecked ones show the same
        // colour as the coordinate label's background.
        QCOMPARE(colour_inside(DrawingAid::grid), QString("#0c6ca8"));
        QCOMPARE(colour_inside(DrawingAid::snap), QString("#0c6ca8"));
        QCOMPARE(colour_inside(DrawingAid::magnet), QString("#094771"));
        QCOMPARE(colour_inside(DrawingAid::ortho), QString("#094771"));
        QCOMPARE(bar.pixelColor(w.status_bar->coord_label->geometry().center()).name(), QString("#094771"));
        // The information fits beside the coordinates.
        QVERIFY(w.status_bar->info_label->width() >= w.status_bar->info_label->sizeHint().width());
        QCOMPARE(w.status_bar->info_label->font().family(), QString("Consolas"));

        const QString folder = qEnvironmentVariable("KORVEL_SCREENSHOTS");
        if (!folder.isEmpty()) {
            const QImage window = w.grab().toImage();
            // Only the bottom 150 px of the window is saved, which is enough to hold the status
            // bar.
            const int height = 150;
            QVERIFY(window.copy(0, window.height() - height, window.width(), height)
                        .save(folder + "/status_bar.png"));
        }
    }

    void buttons_follow_canvas_at_start()
    {
        // Both settings are stored before the window exists, and "yes" and "false" are text
        // values, so the buttons and menu actions must take their state from the parsed settings
        // at construction.
        settings::set_value("snap/ortho", "yes");
        settings::set_value("snap/enabled", "false");
        MainWindow w;
        QVERIFY(w.status_bar->button(DrawingAid::ortho)->isChecked());
        QVERIFY(!w.status_bar->button(DrawingAid::snap)->isChecked());
        QVERIFY(w.aid_actions.at(DrawingAid::ortho)->isChecked());
        QVERIFY(!w.aid_actions.at(DrawingAid::snap)->isChecked());
    }

    void grid_step_text_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("text");
        // The rows match %g-style output with three significant digits: 1000 becomes "1e+03",
        // 0.00001 becomes "1e-05", and 12.34 becomes "12.3".
        QTest::newRow("1000") << 1000.0 << "1e+03";
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("10") << 10.0 << "10";
        QTest::newRow("1") << 1.0 << "1";
        QTest::newRow("0.01") << 0.01 << "0.01";
        QTest::newRow("0.0001") << 0.0001 << "0.0001";
        QTest::newRow("1e-05") << 0.00001 << "1e-05";
        QTest::newRow("12.34") << 12.34 << "12.3";
    }

    void grid_step_text()
    {
        QFETCH(double, step);
        QFETCH(QString, text);
        QCOMPARE(format_grid_step(step), text);
    }

    // The canvas's mouse moves reach the coordinate label with its grid step at the current zoom.
    void coordinates_on_mouse_move_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("text");
        // At zoom 1 the grid step reads 10; at 0.05 it reads 1e+03; at 5000 it reads 0.01. Units 6
        // gives m and units 4 gives mm. Coordinates round to four decimals, so -15000.123456
        // becomes -15000.1235 and 0.00004 becomes 0.0000.
        QTest::newRow("example") << 1.0 << QPointF(12.5, -3.25) << 6 << "0"
                                 << "  X: 12.5000   Y: -3.2500   |   Grille: 10 m   |   Calque: 0  ";
        QTest::newRow("zoomed out") << 0.05 << QPointF(-15000.123456, 2e6) << 6 << "Murs"
                                    << "  X: -15000.1235   Y: 2000000.0000   |   Grille: 1e+03 m   |   Calque: Murs  ";
        QTest::newRow("zoomed in, mm") << 5000.0 << QPointF(0.00004, 1.0) << 4 << QString::fromUtf8("Cotes é")
                                       << QString::fromUtf8(
                                              "  X: 0.0000   Y: 1.0000   |   Grille: 0.01 mm   |   Calque: Cotes é  ");
    }

    void coordinates_on_mouse_move()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, point);
        QFETCH(int, units);
        QFETCH(QString, layer);
        QFETCH(QString, text);
        MainWindow w;
        w.document->set_units(units);
        // active_layer is a plain field with no signal, so it shows up only in text built by a
        // later mouse move.
        w.document->active_layer = layer;
        set_zoom(*w.canvas, zoom);
        emit w.canvas->mouse_moved(point);
        QCOMPARE(w.status_bar->coord_label->text(), text);
    }

    void unit_and_layer_follow_changes()
    {
        MainWindow w;
        set_zoom(*w.canvas, 1.0);
        emit w.canvas->mouse_moved(QPointF(1, 2));
        QVERIFY(w.status_bar->coord_label->text().contains("Grille: 10 m "));
        // A units change rewrites both the unit label and the unit inside the existing coordinate
        // text, with no new mouse move.
        w.document->set_units(4);
        QCOMPARE(w.status_bar->unit_label->text(), QString::fromUtf8("  Unité : mm  "));
        QVERIFY(w.status_bar->coord_label->text().contains("Grille: 10 mm "));
        w.document->active_layer = "Murs";
        // The layer assignment alone changes nothing, so another move is sent before checking.
        emit w.canvas->mouse_moved(QPointF(1, 2));
        QVERIFY(w.status_bar->coord_label->text().endsWith("Calque: Murs  "));
        // new_document resets the units, and the unit label follows without a mouse move.
        w.document->new_document();
        QCOMPARE(w.status_bar->unit_label->text(), QString::fromUtf8("  Unité : m  "));
    }

    void set_info_keeps_coordinates()
    {
        MainWindow w;
        emit w.canvas->mouse_moved(QPointF(3, 4));
        const QString coords = w.status_bar->coord_label->text();
        w.status_bar->set_info("2 objets sous le curseur");
        QCOMPARE(w.status_bar->info_label->text(), QString("2 objets sous le curseur"));
        QCOMPARE(w.status_bar->coord_label->text(), coords);
        // set_coordinates writes only the coordinate label, so the two labels are independent in
        // both directions.
        w.status_bar->set_coordinates("ailleurs");
        QCOMPARE(w.status_bar->info_label->text(), QString("2 objets sous le curseur"));
        w.status_bar->set_info("");
        QVERIFY(w.status_bar->info_label->text().isEmpty());
    }

    // One row per aid with its shortcut, setting key and menu text; function_keys_data and
    // button_clicks_data reuse it so both tests cover the same five aids.
    void aid_table_data()
    {
        QTest::addColumn<DrawingAid>("aid");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("menu_text");
        QTest::newRow("grid F7") << DrawingAid::grid << int(Qt::Key_F7) << "view/grid" << "Afficher la grille";
        QTest::newRow("magnet F9") << DrawingAid::magnet << int(Qt::Key_F9) << "snap/to_grid"
                                   << QString::fromUtf8("Accrochage à la grille");
        QTest::newRow("snap F3") << DrawingAid::snap << int(Qt::Key_F3) << "snap/enabled"
                                 << "Accrochage aux objets";
        QTest::newRow("ortho F8") << DrawingAid::ortho << int(Qt::Key_F8) << "snap/ortho" << "Contrainte orthogonale";
        QTest::newRow("tracking F11") << DrawingAid::tracking << int(Qt::Key_F11) << "snap/tracking"
                                      << "Guides d'alignement";
    }

    // Each key flips the canvas's flag, stores it, and both the button and the menu entry follow.
    void function_keys_data() { aid_table_data(); }
    void function_keys()
    {
        QFETCH(DrawingAid, aid);
        QFETCH(int, key);
        QFETCH(QString, setting);
        QFETCH(QString, menu_text);
        MainWindow w;
        w.show();
        // The window must be active for the shortcut to fire, and the canvas is focused so the key
        // is delivered to it.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.canvas->setFocus();
        QAction* action = w.aid_actions.at(aid);
        QCOMPARE(action->text(), menu_text);
        QCOMPARE(action->shortcut(), QKeySequence(key));
        // Two rounds check both directions, and that a second press returns every view to its
        // starting state.
        for (int round = 0; round < 2; ++round) {
            const bool before = aid_state(*w.canvas, aid);
            QTest::keyClick(w.canvas, Qt::Key(key));
            QCOMPARE(aid_state(*w.canvas, aid), !before);
            QCOMPARE(settings::get_bool(setting), !before);
            QCOMPARE(w.status_bar->button(aid)->isChecked(), !before);
            QCOMPARE(action->isChecked(), !before);
        }
    }

    void button_clicks_data() { aid_table_data(); }
    void button_clicks()
    {
        QFETCH(DrawingAid, aid);
        QFETCH(QString, setting);
        MainWindow w;
        QToolButton* b = w.status_bar->button(aid);
        QAction* action = w.aid_actions.at(aid);
        int triggered = 0;
        // Counts triggered so the check at the end can show that the menu entry's check mark was
        // set without the action being triggered.
        connect(action, &QAction::triggered, [&] { ++triggered; });
        for (int round = 0; round < 2; ++round) {
            const bool before = aid_state(*w.canvas, aid);
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(b->isChecked(), !before);
            QCOMPARE(aid_state(*w.canvas, aid), !before);
            QCOMPARE(settings::get_bool(setting), !before);
            QCOMPARE(action->isChecked(), !before);
        }
        // The menu's check mark followed without running the menu entry's action.
        QCOMPARE(triggered, 0);
    }

    void snapping_off_hides_the_marker()
    {
        MainWindow w;
        // The marker is shown by hand first, so that a hidden marker afterwards can only come from
        // switching snap off.
        w.canvas->show_snap_marker(QPointF(1, 1), QString::fromUtf8("Extrémité"));
        QVERIFY(w.canvas->snap_marker->isVisible());
        QTest::mouseClick(w.status_bar->button(DrawingAid::snap), Qt::LeftButton);
        QVERIFY(!w.canvas->snapping_enabled);
        QVERIFY(!w.canvas->snap_marker->isVisible());
    }

    void preferences_refresh_the_toggles()
    {
        MainWindow w;
        // These are written after the window was built, as bools rather than text, so only
        // apply_preferences can bring them into the buttons and actions.
        settings::set_value("snap/ortho", true);
        settings::set_value("snap/tracking", false);
        w.apply_preferences();
        QVERIFY(w.status_bar->button(DrawingAid::ortho)->isChecked());
        QVERIFY(!w.status_bar->button(DrawingAid::tracking)->isChecked());
        QVERIFY(w.aid_actions.at(DrawingAid::ortho)->isChecked());
        QVERIFY(!w.aid_actions.at(DrawingAid::tracking)->isChecked());
    }

    void snap_menu_choices_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("message");
        // All eight modes, in the same order as SNAP_ORDER and the menu.
        const QString all = "endpoint,midpoint,center,intersection,quadrant,perpendicular,tangent,nearest";
        // Choosing a checked mode unchecks it; the message lists the remaining modes by their menu
        // labels, in menu order.
        QTest::newRow("tangent off") << all << "Tangente"
                                     << QStringList{"endpoint", "midpoint", "center", "intersection", "quadrant",
                                                    "perpendicular", "nearest"}
                                     << QString::fromUtf8("Accrochage : Extrémité, Milieu, Centre, Intersection, "
                                                          "Quadrant, Perpendiculaire, Proche");
        // The stored order is not kept and the unknown name is dropped: the result follows
        // SNAP_ORDER.
        QTest::newRow("midpoint on, stored order and unknown names dropped")
            << "nearest,bogus,endpoint" << "Milieu" << QStringList{"endpoint", "midpoint", "nearest"}
            << QString::fromUtf8("Accrochage : Extrémité, Milieu, Proche");
        QTest::newRow("all off") << all << QString::fromUtf8("Tout désactiver") << QStringList{}
                                 << "Accrochage : aucun mode actif";
        // Unchecking the only active mode gives the same empty list and message as the all-off
        // action.
        QTest::newRow("last one off") << "center" << "Centre" << QStringList{} << "Accrochage : aucun mode actif";
        QTest::newRow("all on") << "tangent" << "Tout activer"
                                << QStringList{"endpoint", "midpoint", "center", "intersection", "quadrant",
                                               "perpendicular", "tangent", "nearest"}
                                << QString::fromUtf8("Accrochage : Extrémité, Milieu, Centre, Intersection, "
                                                     "Quadrant, Perpendiculaire, Tangente, Proche");
    }

    void snap_menu_choices()
    {
        QFETCH(QString, stored);
        QFETCH(QString, choice);
        QFETCH(QStringList, expected);
        QFETCH(QString, message);
        settings::set_value("snap/modes", stored);
        MainWindow w;
        const auto entries = right_click_and_choose(*w.status_bar, choice);

        const QStringList labels{QString::fromUtf8("Extrémité"), "Milieu", "Centre", "Intersection", "Quadrant",
                                 "Perpendiculaire", "Tangente", "Proche", "Tout activer",
                                 QString::fromUtf8("Tout désactiver")};
        // Ten entries: eight modes, then the all-on and all-off actions.
        QCOMPARE(int(entries.size()), labels.size());
        const QStringList stored_modes = stored.split(',');
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(entries[i].text, labels[i]);
            // The first eight check marks come from the stored text; indexing SNAP_ORDER by menu
            // position only works while that array and the menu labels share one order.
            if (i < 8) QCOMPARE(entries[i].checked, stored_modes.contains(QString(SNAP_ORDER[i])));
        }
        // The new list is saved, pushed to the canvas, and reported as the last message.
        QCOMPARE(settings::snap_modes(), expected);
        QCOMPARE(w.canvas->active_snap_modes, expected);
        QCOMPARE(w.last_message(), message);
        // The menu chooses modes; object snap itself stays on.
        QVERIFY(w.canvas->snapping_enabled);
        QVERIFY(w.status_bar->button(DrawingAid::snap)->isChecked());
    }

    void snap_menu_without_choice()
    {
        settings::set_value("snap/modes", "nearest,endpoint");
        MainWindow w;
        // A known message first, so an unchanged last_message proves the dismissed menu printed
        // nothing.
        w.print_msg("avant");
        const auto entries = right_click_and_choose(*w.status_bar, QString());
        QCOMPARE(int(entries.size()), 10);
        // Even the non-canonical stored order survives, which shows that nothing was written back.
        QCOMPARE(settings::get_text("snap/modes"), QString("nearest,endpoint"));
        QCOMPARE(w.last_message(), QString("avant"));
    }

};

KORVEL_TEST_MAIN(TestStatusBar)

}  // namespace test_status_bar

#include "test_status_bar.moc"
