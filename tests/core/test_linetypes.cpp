/*
 * Tests the linetype helpers: the list of names offered for a document, the linetype an entity
 * resolves to through its layer, and the dash pattern a linetype name becomes on a QPen. Each
 * data-driven slot reads the rows of its matching _data function through QFETCH, and every case
 * builds a fresh Document, so no state passes between rows.
 */
#include "core/document.h"
#include "core/linetypes.h"
#include "core/support_env.h"

#include "dxf/entities.h"
#include "dxf/linetypes.h"

#include <QPen>
#include <QTest>

#include "test_main.h"

namespace test_linetypes {

using namespace korvel;

class TestLinetypes : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test slot, so every test below works under the settings this
    // call puts in place.
    void initTestCase() { test::use_private_settings(); }

    void available_lists_offered_names_first()
    {
        Document doc;
        const QStringList names = linetypes::available(doc.dxf_doc());
        QStringList offered;
        // OFFERED holds string views, so each name is built from its pointer and explicit length
        // rather than from a terminator.
        for (auto n : linetypes::OFFERED) offered << QString::fromLatin1(n.data(), qsizetype(n.size()));
        // The leading names must be exactly OFFERED, in its order; a shorter list would make mid
        // return fewer names and fail the compare.
        QCOMPARE(names.mid(0, offered.size()), offered);
        QStringList rest = names.mid(offered.size());
        // At least one name must come from the document beyond OFFERED, otherwise the sortedness
        // check below would pass on an empty list.
        QVERIFY(!rest.isEmpty());
        // The rest is sorted on a copy and compared, so any name out of order fails.
        QStringList sorted = rest;
        sorted.sort();
        QCOMPARE(rest, sorted);
        // Every standard definition is present once; BYLAYER/BYBLOCK records come along sorted.
        for (const dxf::LinetypeDef& def : dxf::standard_linetypes())
            QCOMPARE(names.count(QString::fromLatin1(def.name.data(), qsizetype(def.name.size()))), 1);
    }

    void effective_linetype_data()
    {
        QTest::addColumn<QString>("entity_lt");
        QTest::addColumn<QString>("layer_lt");
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("expected");
        // Resolved names come back upper case whatever case is stored: layer "Dashed" gives
        // "DASHED".
        QTest::newRow("bylayer on dashed layer") << "" << "Dashed" << "L" << "DASHED";
        QTest::newRow("explicit BYLAYER") << "ByLayer" << "Center" << "L" << "CENTER";
        QTest::newRow("byblock resolved like bylayer") << "BYBLOCK" << "hidden" << "L" << "HIDDEN";
        QTest::newRow("own linetype wins") << "phantom" << "Dashed" << "L" << "PHANTOM";
        // A layer record with its group 6 removed falls back to CONTINUOUS.
        QTest::newRow("layer without linetype") << "" << "" << "L" << "CONTINUOUS";
        // The line sits on layer NOPE, which has no record, so the Dashed linetype of layer L must
        // not be used.
        QTest::newRow("missing layer") << "" << "Dashed" << "NOPE" << "CONTINUOUS";
    }

    void effective_linetype()
    {
        QFETCH(QString, entity_lt);
        QFETCH(QString, layer_lt);
        QFETCH(QString, layer);
        QFETCH(QString, expected);
        Document doc;
        dxf::Entity* rec = doc.dxf_doc().layers()->add("L");
        // Group 6 under the AcDbLayerTableRecord subclass holds the layer's linetype name.
        if (layer_lt.isEmpty()) rec->remove(6, "AcDbLayerTableRecord");
        else rec->set_str(6, doc.dxf_doc().intern(layer_lt.toStdString()), "AcDbLayerTableRecord");
        dxf::Entity* line = doc.add_line({0, 0}, {1, 0});
        line->set_layer(doc.dxf_doc().intern(layer.toStdString()));
        // An empty entity_lt leaves the line without its own linetype, so the first and last rows
        // resolve through the layer alone.
        if (!entity_lt.isEmpty()) line->set_linetype(doc.dxf_doc().intern(entity_lt.toStdString()));
        QCOMPARE(linetypes::effective_linetype(doc.dxf_doc(), *line), expected);
    }

    void dash_pattern_data()
    {
        QTest::addColumn<QString>("name");
        // Each row's expected values total 26; for DASHDOT the values left after the dot, 0.5,
        // 0.25, 0.25 and the repeated 0.25, total 1.25, so each unit is 26 / 1.25 = 20.8, giving
        // 10.4 and 5.2.
        QTest::addColumn<QVector<qreal>>("expected");
        // DASHED is 0.5, -0.25: 26 pixels split 2:1.
        QTest::newRow("dashed") << "dashed" << QVector<qreal>{26.0 * 2 / 3, 26.0 / 3};
        // DOT is a dot and a gap: the dot goes, the one gap left is paired with itself.
        QTest::newRow("one value") << "DOT" << QVector<qreal>{13.0, 13.0};
        // DASHDOT 0.5, -0.25, 0, -0.25: the dot goes, three values are made four.
        // DASHDOT 0.5, -0.25, 0, -0.25: the dot goes and the last gap is repeated (total 1.25).
        QTest::newRow("odd count") << "DASHDOT" << QVector<qreal>{10.4, 5.2, 5.2, 5.2};
    }

    void dash_pattern()
    {
        QFETCH(QString, name);
        QFETCH(QVector<qreal>, expected);
        const auto& pattern = linetypes::dash_pattern(name);
        QVERIFY(pattern);
        QCOMPARE(pattern->size(), expected.size());
        // The lengths come from divisions, so they are compared within 1e-9 rather than exactly.
        for (int i = 0; i < expected.size(); ++i) QVERIFY2(qAbs((*pattern)[i] - expected[i]) < 1e-9, qPrintable(name));
    }

    void solid_names()
    {
        // The empty name, CONTINUOUS in either case, and a name with no standard definition must
        // all give no pattern, which leaves the pen solid.
        for (const QString& name : {QString(), QStringLiteral("CONTINUOUS"), QStringLiteral("continuous"),
                                    QStringLiteral("MY_OWN_DASHES")})
            QVERIFY2(!linetypes::dash_pattern(name), qPrintable(name));
    }

    void tiny_values_are_raised()
    {
        // A dash a thousand times shorter than its gap still shows half a pixel.
        const auto& p = linetypes::dash_pattern("PHANTOM");
        QVERIFY(p);
        // Every value, dash or gap, must be at least half a pixel.
        for (qreal v : *p) QVERIFY(v >= 0.5);
    }

    void apply_to_pen_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("divisor");
        // QPen reads a dash pattern in units of its width, so apply_to_pen divides the pixel
        // lengths by the width; a width of 0 is divided as if it were 1.
        QTest::newRow("width 0 counts as 1") << 0.0 << 1.0;
        QTest::newRow("width 2 halves") << 2.0 << 2.0;
    }

    void apply_to_pen()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, divisor);
        QPen pen(Qt::black, width);
        // Cosmetic, so the width is measured in pixels whatever the painter's transform.
        pen.setCosmetic(true);
        linetypes::apply_to_pen(pen, "DASHED");
        const QVector<qreal> dashes = pen.dashPattern();
        QCOMPARE(dashes.size(), 2);
        QVERIFY(qAbs(dashes[0] - 26.0 * 2 / 3 / divisor) < 1e-9);
        QVERIFY(qAbs(dashes[1] - 26.0 / 3 / divisor) < 1e-9);

        QPen solid(Qt::black, width);
        linetypes::apply_to_pen(solid, "CONTINUOUS");
        // A name without a pattern must leave the pen's style solid.
        QCOMPARE(solid.style(), Qt::SolidLine);
    }
};

KORVEL_TEST_GUILESS_MAIN(TestLinetypes)

}  // namespace test_linetypes

#include "test_linetypes.moc"
