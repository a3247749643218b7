// The array dialog: its defaults, the group of the unchecked mode disabled, the parameters it
// hands over, and the window's array tool asking them of it.
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"
#include "ui/array_dialog.h"
#include "ui/main_window.h"

#include "dxf/entity.h"

#include <QApplication>
#include <QTimer>

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "test_main.h"

namespace test_array_dialog {

using namespace korvel;

class TestArrayDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    void defaults_and_modes()
    {
        // A dialog opened with no parameters shows the rectangular mode by default.
        ArrayDialog dialog;
        QCOMPARE(dialog.windowTitle(), QString("Réseau"));
        QVERIFY(dialog.rectangular->isChecked());
        QVERIFY(dialog.rectangular_group->isEnabled());
        QVERIFY(!dialog.polar_group->isEnabled());
        ArrayParameters p = dialog.parameters();
        QCOMPARE(p.mode, ArrayParameters::Mode::Rectangular);
        QCOMPARE(p.rows, 2);
        QCOMPARE(p.columns, 3);
        QCOMPARE(p.dx, 10.0);
        // The polar count starts at 2 and the rows allow up to 500.
        QCOMPARE(dialog.count->minimum(), 2);
        QCOMPARE(dialog.rows->maximum(), 500);

        // Checking the polar radio disables the rectangular group and enables the polar one.
        dialog.polar->setChecked(true);
        QVERIFY(!dialog.rectangular_group->isEnabled());
        QVERIFY(dialog.polar_group->isEnabled());
        dialog.count->setValue(8);
        dialog.angle->setValue(180);
        dialog.center_x->setValue(5);
        p = dialog.parameters();
        QCOMPARE(p.mode, ArrayParameters::Mode::Polar);
        QCOMPARE(p.count, 8);
        QCOMPARE(p.angle, 180.0);
        // Only x of the centre was set, so y keeps its default of 0.
        QCOMPARE(p.center, QPointF(5, 0));
    }

    void the_window_arrays_its_selection_from_the_dialog()
    {
        MainWindow w;
        dxf::Entity* circle = w.document->add_circle({0, 0}, 1);
        // The circle is added to the history as well as the document.
        w.document->history().add_command(std::make_unique<AddEntityCommand>(w.document, circle));
        w.action_select_all();
        QString title;
        // This zero-delay shot fires inside the dialog's exec loop that set_active_tool enters.
        // QVERIFY inside the lambda returns only from the lambda, while the `title` check after
        // the call still fails the test when the dialog never showed.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ArrayDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            dialog->rows->setValue(1);
            // One row by four columns gives four circles, counting the original.
            dialog->columns->setValue(4);
            dialog->accept();
        });
        w.set_active_tool("array");
        QCOMPARE(title, QString("Réseau"));
        std::size_t circles = 0;
        for (const dxf::Entity* e : w.document->modelspace().entities()) circles += e->type() == "CIRCLE";
        QCOMPARE(circles, std::size_t(4));
        // The whole array goes into a single undo step carrying the dialog's title.
        QCOMPARE(w.document->history().undo_label(), QString("Réseau"));
        // After the array is made, the window switches back to the selection tool.
        QCOMPARE(w.active_tool.value_or("?"), QString("selection"));
    }
};

KORVEL_TEST_MAIN(TestArrayDialog)

}  // namespace test_array_dialog

#include "test_array_dialog.moc"
