/*
 * Checks the settings table through the settings:: functions. It covers the defaults seen on first
 * start, stored text and numbers read back as the default's type, and refusal of keys outside the
 * table. It also checks that reset touches only table keys and that the snap mode list can be
 * stored as a list or as comma text. Qt calls init before every test function, so each one starts
 * by calling use_private_settings.
 */
#include "core/settings.h"
#include "core/support_env.h"

#include <QSettings>
#include <QTest>

#include "test_main.h"

namespace test_settings {

using namespace korvel;

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init() { test::use_private_settings(); }

    void first_start_reads_defaults()
    {
        QCOMPARE(settings::get("snap/enabled").toBool(), true);
        QCOMPARE(settings::snap_modes(),
                 QStringList({"endpoint", "midpoint", "center", "intersection", "quadrant", "perpendicular",
                              "tangent", "nearest"}));
        QCOMPARE(settings::get("snap/to_grid").toBool(), true);
        QCOMPARE(settings::get("snap/ortho").toBool(), false);
        QCOMPARE(settings::get("snap/polar_step").toDouble(), 45.0);
        QCOMPARE(settings::get("snap/tracking").toBool(), true);
        QCOMPARE(settings::get("file/autosave_minutes").toInt(), 5);
        QCOMPARE(settings::get("file/dxf_version").toString(), QString("R2018"));
        // Types follow each default: tolerance_px reads back as a double and freehand_smoothing as
        // an int.
        QCOMPARE(settings::get("snap/tolerance_px").typeId(), int(QMetaType::Double));
        QCOMPARE(settings::get("draw/freehand_smoothing").typeId(), int(QMetaType::Int));
        // The table holds 22 keys; adding or removing one changes this count.
        QCOMPARE(settings::defaults().size(), std::size_t(22));
    }

    // Text is matched regardless of case, anything outside the true words reads false, and an int
    // is true when it is non-zero.
    void booleans_from_text_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("false") << QVariant("false") << false;
        QTest::newRow("0") << QVariant("0") << false;
        QTest::newRow("no") << QVariant("no") << false;
        QTest::newRow("off") << QVariant("off") << false;
        QTest::newRow("garbage") << QVariant("maybe") << false;
        QTest::newRow("TRUE") << QVariant("TRUE") << true;
        QTest::newRow("On") << QVariant("On") << true;
        QTest::newRow("1") << QVariant("1") << true;
        QTest::newRow("yes") << QVariant("yes") << true;
        QTest::newRow("int 0") << QVariant(0) << false;
        QTest::newRow("int 2") << QVariant(2) << true;
    }
    void booleans_from_text()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        // The default is true, so a false reading can only come from the stored value.
        settings::set_value("snap/enabled", stored);
        QCOMPARE(settings::get("snap/enabled").toBool(), expected);
        QCOMPARE(settings::get_bool("snap/enabled"), expected);
    }

    void numbers_converted_and_unconvertible_returned_as_stored()
    {
        // Text that converts to the default's type comes back as that type, here the double 22.5.
        settings::set_value("snap/polar_step", "22.5");
        QCOMPARE(settings::get("snap/polar_step"), QVariant(22.5));
        // Text that cannot convert, like "abc", comes back as stored, while get_int falls back to
        // the default 5.
        settings::set_value("file/autosave_minutes", "abc");
        QCOMPARE(settings::get("file/autosave_minutes").toString(), QString("abc"));
        QCOMPARE(settings::get_int("file/autosave_minutes"), 5);
    }

    // canvas/theme is not in the table, so get throws for it.
    void unknown_key_is_refused() { QVERIFY_THROWS_EXCEPTION(std::invalid_argument, settings::get("canvas/theme")); }

    void reset_restores_table_keys_and_keeps_theme()
    {
        // The theme is written straight through QSettings, outside the table, so it must survive
        // reset.
        QSettings().setValue("canvas/theme", "dark");
        settings::set_value("snap/ortho", true);
        settings::set_value("file/dxf_version", "R12");
        settings::set_value("plot/title_block", false);
        settings::reset();
        for (const auto& def : settings::defaults()) {
            const QVariant v = settings::get(def.key);
            QCOMPARE(v, def.default_value);
        }
        QCOMPARE(QSettings().value("canvas/theme").toString(), QString("dark"));
    }

    void snap_modes_round_trip()
    {
        settings::set_snap_modes({"endpoint", "center"});
        QCOMPARE(settings::snap_modes(), QStringList({"endpoint", "center"}));
        settings::set_snap_modes({});
        QVERIFY(settings::snap_modes().isEmpty());
        // Empty items between commas are dropped, and the later QStringList value is read as a
        // list.
        settings::set_value("snap/modes", ",endpoint,,nearest,");
        QCOMPARE(settings::snap_modes(), QStringList({"endpoint", "nearest"}));
        settings::set_value("snap/modes", QStringList({"center", "tangent"}));
        QCOMPARE(settings::snap_modes(), QStringList({"center", "tangent"}));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestSettings)

}  // namespace test_settings

#include "test_settings.moc"
