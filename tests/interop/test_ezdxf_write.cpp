// Files written by the library, read by ezdxf: strict reading, no audit errors, same content.
#include "support_ezdxf.h"

#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QTest>

#include "test_main.h"

namespace test_ezdxf_write {

using namespace dxf;
using namespace interop;

namespace {

constexpr std::string_view kVersions[] = {R2000, R2004, R2007, R2010, R2013, R2018};

// Builds a coordinate array in the form the probe reports points, so QCOMPARE can compare the two
// as JSON.
QJsonArray point(std::initializer_list<double> v)
{
    QJsonArray a;
    for (double x : v) a.append(x);
    return a;
}

// Text as meant: before R2007 a character the code page lacks is written as a \U+XXXX escape,
// which ezdxf hands back as it is.
QString unescaped(QString s)
{
    // Matches \U+ followed by exactly four hex digits.
    static const QRegularExpression re(QStringLiteral(R"(\\U\+([0-9A-Fa-f]{4}))"));
    QRegularExpressionMatch m;
    // Each pass searches from the start again and replaces the first escape with its UTF-16 code
    // unit, until none is left. For example, "Entr\U+00E9e" becomes "Entrée".
    while ((m = re.match(s)).hasMatch())
        s.replace(m.capturedStart(), m.capturedLength(), QChar(m.captured(1).toUShort(nullptr, 16)));
    return s;
}

QJsonValue attr(const QJsonObject& e, const char* name)
{
    // A missing attribute gives an undefined QJsonValue, which compares unequal to any expected
    // value.
    return e.value(QStringLiteral("attribs")).toObject().value(QLatin1String(name));
}

}  // namespace

class TestEzdxfWrite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (const QString why = ezdxf_missing(); !why.isEmpty()) QSKIP(qPrintable(why));
    }

    void every_version_reads_strictly_with_the_same_content()
    {
        QTemporaryDir dir;
        QStringList files;
        std::vector<Sample> samples;
        // Three files per version in a fixed order: the empty drawing, the sample plan, then the
        // API sample. So probe i was saved as version i/3, and i%3 gives its kind.
        for (auto v : kVersions) {
            auto empty = new_drawing(v);
            files << dir.filePath(QStringLiteral("vide_%1.dxf").arg(QLatin1String(v.data(), 6)));
            save(*empty, files.back().toStdString());
            auto d = new_drawing(v);
            // build_sample returns the handles of the entities it made, kept per version so they
            // can be found in the probe later.
            samples.push_back(build_sample(*d));
            files << dir.filePath(QStringLiteral("plan_%1.dxf").arg(QLatin1String(v.data(), 6)));
            save(*d, files.back().toStdString());
            auto api = new_drawing(v);
            build_api_sample(*api);
            files << dir.filePath(QStringLiteral("api_%1.dxf").arg(QLatin1String(v.data(), 6)));
            save(*api, files.back().toStdString());
        }
        QString error;
        const QJsonArray probes = ezdxf_probe(files, &error);
        QVERIFY2(probes.size() == files.size(), qPrintable(error));

        for (int i = 0; i < probes.size(); ++i) {
            const QJsonObject p = probes[i].toObject();
            const QString name = files[i].section(QLatin1Char('/'), -1);
            QVERIFY2(!p.contains(QStringLiteral("read_error")), qPrintable(name + p.value("read_error").toString()));
            QCOMPARE(p.value("version").toString(), QString::fromLatin1(kVersions[i / 3].data(), 6));
            QVERIFY2(p.value("audit_errors").toArray().isEmpty(), qPrintable(name + QJsonDocument(p.value("audit_errors").toArray()).toJson()));
            QVERIFY2(p.value("audit_fixes").toArray().isEmpty(), qPrintable(name + QJsonDocument(p.value("audit_fixes").toArray()).toJson()));
            QVERIFY2(p.value("recover_errors").toArray().isEmpty(), qPrintable(name));
            // Every file, the empty one included, must list ACAD_GROUP in its root dictionary.
            QVERIFY(p.value("rootdict").toArray().contains(QStringLiteral("ACAD_GROUP")));
            if (i % 3 == 0) {
                QVERIFY(layout_entities(p, "Model").isEmpty());
                continue;
            }
            // The API sample is checked only for its entity types in model-space order, and for
            // the fifth entity's text.
            if (i % 3 == 2) {
                QStringList types;
                for (const auto& e : layout_entities(p, "Model")) types << e.toObject().value("type").toString();
                QCOMPARE(types, api_sample_types());
                // unescaped undoes the \U+ escapes written before R2007, so one expected string
                // serves every version.
                QCOMPARE(unescaped(attr(layout_entities(p, "Model")[4].toObject(), "text").toString()), QStringLiteral("Séjour"));
                continue;
            }
            // Only the plan sample reaches this point; samples[i/3] holds its handles for this
            // version.
            const Sample& s = samples[static_cast<std::size_t>(i / 3)];
            const QJsonArray msp = layout_entities(p, "Model");
            QStringList types;
            for (const auto& e : msp) types << e.toObject().value("type").toString();
            QCOMPARE(types, (QStringList{"LINE", "CIRCLE", "LWPOLYLINE", "TEXT", "MTEXT", "HATCH", "DIMENSION",
                                         "INSERT", "POLYLINE"}));

            // The line and the circle are found by handle; the other entities are checked by their
            // position in the type list above.
            const QJsonObject line = find_handle(msp, s.line);
            QCOMPARE(attr(line, "layer").toString(), QStringLiteral("Murs"));
            QCOMPARE(attr(line, "start"), QJsonValue(point({0.1, 0.2, 0})));
            // 1e6 / 3 has no exact decimal form, so equality means the written text reads back to
            // the very same double.
            QCOMPARE(attr(line, "end"), QJsonValue(point({1e6 / 3, -7.25, 0})));   // exact round trip
            // The KORVEL extended data as group-code and value pairs, in the order they were
            // written.
            const QJsonArray xdata = line.value("xdata").toObject().value("KORVEL").toArray();
            QCOMPARE(QJsonDocument(xdata).toJson(QJsonDocument::Compact),
                     QByteArray(R"([[1000,"Mur porteur"],[1040,2.5],[1070,3],[1010,[1,2,3]]])"));
            const QJsonObject circle = find_handle(msp, s.circle);
            QCOMPARE(attr(circle, "center"), QJsonValue(point({10, 10, 0})));
            QCOMPARE(attr(circle, "radius").toDouble(), 2.5);
            QCOMPARE(attr(circle, "color").toInt(), 5);

            QCOMPARE(msp[2].toObject().value("points"),
                     QJsonValue(QJsonArray{point({0, 0, 0}), point({4, 0, 0.5}), point({4, 3, 0})}));
            QCOMPARE(unescaped(attr(msp[3].toObject(), "text").toString()), QStringLiteral("Entrée n°1"));
            // The MTEXT is compared raw: its \P paragraph break stays in the string as written.
            QCOMPARE(msp[4].toObject().value("text").toString(), QStringLiteral("Ligne 1\\PLigne 2"));
            QCOMPARE(msp[5].toObject().value("paths").toInt(), 1);
            QCOMPARE(attr(msp[6].toObject(), "geometry").toString(), QStringLiteral("*D1"));
            QCOMPARE(attr(msp[6].toObject(), "defpoint3"), QJsonValue(point({5, 0, 0})));
            const QJsonObject insert = msp[7].toObject();
            QCOMPARE(attr(insert, "name").toString(), QStringLiteral("Porte"));
            QCOMPARE(attr(insert, "insert"), QJsonValue(point({10, 20, 0})));
            QCOMPARE(attr(insert, "rotation").toDouble(), 30.0);
            QCOMPARE(msp[8].toObject().value("points"), QJsonValue(QJsonArray{point({1, 2, 0}), point({2, 4, 0})}));

            QCOMPARE(p.value("layers").toObject().value("Murs").toObject().value("color").toInt(), 1);
            QVERIFY(p.value("appids").toArray().contains(QStringLiteral("KORVEL")));
            const QJsonArray porte = p.value("blocks").toObject().value("Porte").toArray();
            QCOMPARE(porte.size(), 2);
            QCOMPARE(porte[1].toObject().value("type").toString(), QStringLiteral("ARC"));

            // Group members are handle strings; both lists are sorted because the group's order is
            // not checked.
            QStringList members;
            for (const auto& m : p.value("groups").toObject().value("Ensemble").toArray()) members << m.toString();
            members.sort();
            QStringList expected{QString::fromStdString(handle_to_string(s.line)),
                                 QString::fromStdString(handle_to_string(s.circle))};
            expected.sort();
            QCOMPARE(members, expected);
            // The xrecord is found among the objects by handle, and its tags are compared as
            // group-code and value pairs.
            const QJsonObject xrec = find_handle(p.value("objects").toArray(), s.xrecord);
            QCOMPARE(QJsonDocument(xrec.value("tags").toArray()).toJson(QJsonDocument::Compact),
                     QByteArray(R"([[1,"valeur"],[40,3.5],[90,42]])"));
        }
    }
};

KORVEL_TEST_APPLESS_MAIN(TestEzdxfWrite)

}  // namespace test_ezdxf_write

#include "test_ezdxf_write.moc"
