/*
 * Checks the colour themes: switching by name with light as the fallback, both palettes sharing
 * one set of keys, mid grey for an unknown key, and the conversions between colour indexes and RGB
 * in each theme. Each test starts from the light theme, set again by init, since the current theme
 * is shared by every test in the process.
 */
#include "view/theme.h"

#include <QTest>

#include "test_main.h"

#include <set>

namespace test_theme {

using namespace korvel;

class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void init() { theme::set_current("light"); }

    void unknown_name_gives_light()
    {
        theme::set_current("dark");
        // set_current returns the name it applied: an unknown name gives light, not the theme that
        // was current.
        QCOMPARE(theme::set_current("blue"), QString("light"));
        QCOMPARE(theme::current_name(), QString("light"));
        QCOMPARE(theme::color("background"), QColor("#ffffff"));
    }

    void palettes_have_the_same_keys()
    {
        // Sets make the comparison ignore order, so the two palettes pass only if each key of one
        // is in the other.
        std::set<std::string_view> light, dark;
        for (const auto& [k, v] : theme::LIGHT()) light.insert(k);
        for (const auto& [k, v] : theme::DARK()) dark.insert(k);
        // The count pins the palette size: a key added to both palettes must raise it too.
        QCOMPARE(light.size(), std::size_t(23));
        QVERIFY(light == dark);
        QCOMPARE(theme::label("dark"), QString("Sombre"));
        QCOMPARE(theme::label("light"), QString("Clair (blanc)"));
    }

    void missing_key_is_grey()
    {
        QCOMPARE(theme::color("no_such_key"), QColor("#808080"));
        QCOMPARE(theme::css("no_such_key"), QString("#808080"));
        // A colour with an alpha channel is written as rgba with the alpha as an integer from 0 to
        // 255.
        QCOMPARE(theme::css("snap_label_bg"), QString("rgba(255,255,255,225)"));
    }

    void aci_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("aci");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("7 light") << "light" << 7 << QColor("#000000");
        // Index 7 follows the theme, black on light and light grey on dark; 256 and indexes past
        // the table give the same default colour.
        QTest::newRow("7 dark") << "dark" << 7 << QColor("#c8c8c8");
        QTest::newRow("256 dark") << "dark" << 256 << QColor("#c8c8c8");
        QTest::newRow("0 light") << "light" << 0 << QColor("#000000");
        QTest::newRow("1 light") << "light" << 1 << QColor(255, 0, 0);
        QTest::newRow("1 dark") << "dark" << 1 << QColor(255, 0, 0);
        // A negative index, a layer switched off, is drawn in the colour of its absolute value: -1
        // as red, like 1.
        QTest::newRow("-1 layer off") << "light" << -1 << QColor(255, 0, 0);
        QTest::newRow("5 blue") << "dark" << 5 << QColor(0, 0, 255);
        QTest::newRow("250 grey") << "light" << 250 << QColor(51, 51, 51);
        QTest::newRow("outside table") << "dark" << 300 << QColor("#c8c8c8");
    }
    void aci()
    {
        QFETCH(QString, theme);
        QFETCH(int, aci);
        QFETCH(QColor, expected);
        theme::set_current(theme);
        QCOMPARE(theme::aci_to_qcolor(aci), expected);
    }

    void nearest_aci()
    {
        QCOMPARE(theme::qcolor_to_aci(255, 0, 0), 1);
        QCOMPARE(theme::qcolor_to_aci(0, 0, 255), 5);
        // White is both 7 and 255: the lower index wins.
        QCOMPARE(theme::qcolor_to_aci(255, 255, 255), 7);
        // A colour with no exact match goes to the nearest index: (250, 5, 3) to red, 1.
        QCOMPARE(theme::qcolor_to_aci(250, 5, 3), 1);
        // Round trip over the table: several indexes share a colour, so the lookup may return an
        // earlier one, never a later one. Index 7 is skipped because its colour depends on the
        // theme.
        for (int i = 1; i <= 255; ++i) {
            const QColor c = theme::aci_to_qcolor(i);
            if (i == 7) continue;
            const int back = theme::qcolor_to_aci(c.red(), c.green(), c.blue());
            QVERIFY2(back <= i, qPrintable(QString::number(i)));
            if (back == 7) QCOMPARE(c, QColor(255, 255, 255));   // 255 is white too
            else QCOMPARE(theme::aci_to_qcolor(back), c);
        }
    }
};

KORVEL_TEST_MAIN(TestTheme)

}  // namespace test_theme

#include "test_theme.moc"
