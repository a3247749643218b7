// The array dialog: its defaults, the group of the unchecked mode disabled, and the parameters
// it hands over.
#include "ui/array_dialog.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace korvel;

class TestArrayDialog : public QObject {
    Q_OBJECT

private slots:
    void defaults_and_modes()
    {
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
        QCOMPARE(dialog.count->minimum(), 2);
        QCOMPARE(dialog.rows->maximum(), 500);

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
        QCOMPARE(p.center, QPointF(5, 0));
    }
};

QTEST_MAIN(TestArrayDialog)
#include "test_array_dialog.moc"
