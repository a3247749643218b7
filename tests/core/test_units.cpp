/*
 * Checks how lengths, areas and pairs of sides are written. The value is first converted to metres
 * with the drawing's unit factor, then shown in the unit its size calls for, while unitless
 * drawings keep the raw value with a u suffix. Each data slot gives one row per case, and the
 * matching slot runs the formatter and compares the text. Unit factors, unit labels and the
 * mapping of release names to version codes are checked directly.
 */
#include "core/units.h"

#include <QTest>

#include "test_main.h"

namespace test_units {

using namespace korvel;

class TestUnits : public QObject {
    Q_OBJECT

private slots:
    // Rows give the value, the unit code, the decimals and the expected text. Read from the rows:
    // code 4 scales by 0.001, code 1 by 0.0254 and code 6 by 1, and code 9 is treated as metres.
    // Below 0.01 m the text is in mm and below 1 m in cm, both with one decimal. Below 1000 m it
    // is in metres with the given decimals, and from there in km with three.
    void format_length_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mm 2400 -> m") << 2400.0 << 4 << 2 << "2.40 m";
        QTest::newRow("mm 8 -> mm") << 8.0 << 4 << 2 << "8.0 mm";
        QTest::newRow("mm 240 -> cm") << 240.0 << 4 << 2 << "24.0 cm";
        QTest::newRow("mm 2e6 -> km") << 2000000.0 << 4 << 2 << "2.000 km";
        QTest::newRow("unitless keeps sign") << -3.5 << 0 << 2 << "-3.50 u";
        QTest::newRow("unitless decimals") << 12.5 << 0 << 3 << "12.500 u";
        // The unit is chosen on the unrounded value: 0.009999 m is under 0.01, so it is shown as
        // 9.999 mm rounded to 10.0 mm, not as 1.0 cm.
        QTest::newRow("m threshold mm before rounding") << 0.009999 << 6 << 2 << "10.0 mm";
        QTest::newRow("m threshold cm before rounding") << 0.99999 << 6 << 2 << "100.0 cm";
        QTest::newRow("exactly 1 m") << 1.0 << 6 << 2 << "1.00 m";
        QTest::newRow("exactly 1 km") << 1000.0 << 6 << 2 << "1.000 km";
        QTest::newRow("exactly 1 cm") << 0.01 << 6 << 2 << "1.0 cm";
        QTest::newRow("m decimals") << 12.5 << 6 << 3 << "12.500 m";
        QTest::newRow("zero") << 0.0 << 6 << 2 << "0.0 mm";
        // 100 inches times 0.0254 is 2.54 m.
        QTest::newRow("inches") << 100.0 << 1 << 2 << "2.54 m";
        QTest::newRow("unknown code as metres") << 3.0 << 9 << 2 << "3.00 m";
        // Metric output drops the sign, unlike the unitless row above, which keeps -3.50.
        QTest::newRow("negative metric magnitude") << -2.4 << 6 << 2 << "2.40 m";
    }
    void format_length()
    {
        QFETCH(double, value);
        QFETCH(int, units);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(korvel::format_length(value, units, decimals), expected);
    }

    // Areas use the factor squared and switch to cm² at 1e-4 m², to m² at 1 m² and to km² at 1e6
    // m². m² and km² get three decimals, cm² and mm² one.
    void format_area_data()
    {
        QTest::addColumn<double>("area");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("expected");
        QTest::newRow("m2") << 6.0 << 6 << QString::fromUtf8("6.000 m²");
        QTest::newRow("half a square metre in cm2") << 0.5 << 6 << QString::fromUtf8("5000.0 cm²");
        // 0.0049 m² is 49 cm², a 7 cm by 7 cm square whose sides would also read in cm.
        QTest::newRow("a 7 cm square in cm2, as its sides read") << 0.0049 << 6 << QString::fromUtf8("49.0 cm²");
        QTest::newRow("below a square centimetre in mm2") << 0.00005 << 6 << QString::fromUtf8("50.0 mm²");
        QTest::newRow("exactly 1 m2") << 1.0 << 6 << QString::fromUtf8("1.000 m²");
        QTest::newRow("km2") << 2.5e6 << 6 << QString::fromUtf8("2.500 km²");
        // 6e6 mm² times 0.001 squared is 6 m².
        QTest::newRow("mm drawing: factor squared") << 6e6 << 4 << QString::fromUtf8("6.000 m²");
        // 2500 cm² times 0.01 squared is 0.25 m², which is below 1 m², so it is shown back in cm².
        QTest::newRow("cm drawing") << 2500.0 << 5 << QString::fromUtf8("2500.0 cm²");
        QTest::newRow("unitless") << 6.0 << 0 << QString::fromUtf8("6.000 u²");
        QTest::newRow("absolute value") << -6.0 << 6 << QString::fromUtf8("6.000 m²");
    }
    void format_area()
    {
        QFETCH(double, area);
        QFETCH(int, units);
        QFETCH(QString, expected);
        QCOMPARE(korvel::format_area(area, units), expected);
    }

    // Both sides take the unit of the larger one: 2400 by 300 mm are 2.4 by 0.3 m. The larger side
    // of 0.08 by 0.12 m is under 1 m, so both are written in cm.
    void format_dimensions_in_the_larger_side_unit()
    {
        QCOMPARE(korvel::format_dimensions(2400, 300, 4), QString("2.40 x 0.30 m"));
        QCOMPARE(korvel::format_dimensions(0.08, 0.12, 6), QString("8.0 x 12.0 cm"));
        QCOMPARE(korvel::format_dimensions(3, 1.5, 0), QString("3.00 x 1.50 u"));
    }

    // An empty optional gives an empty string; the decimals argument has a default.
    void no_value_is_empty() { QCOMPARE(korvel::format_length(std::nullopt, 6), QString()); }

    void factors_and_labels()
    {
        QCOMPARE(unit_factor(4), 0.001);
        QCOMPARE(unit_factor(99), 1.0);
        QCOMPARE(unit_label(13), QString::fromUtf8("µm"));
        QCOMPARE(unit_label(99), QString("unité"));
        // The result is read as six characters: a release name maps to its code, and a code passes
        // through unchanged.
        QCOMPARE(QString::fromLatin1(version_code("R2018").data(), 6), QString("AC1032"));
        QCOMPARE(QString::fromLatin1(version_code("AC1018").data(), 6), QString("AC1018"));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestUnits)

}  // namespace test_units

#include "test_units.moc"
