// Files written by ezdxf, read and written back by the library, read again by ezdxf.
#include "support_ezdxf.h"

#include "dxf/reader.h"
#include "dxf/writer.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

namespace test_ezdxf_roundtrip {

using namespace dxf;
using namespace interop;

namespace {

// Each version here has a sample file named after it, which the test reads and writes back in that
// same version.
constexpr std::string_view kVersions[] = {R2000, R2004, R2007, R2010, R2013, R2018};

// Wraps the value in a one-element array so that any JSON value, even a bare string or number, can
// pass through QJsonDocument, then cuts the compact text at 600 characters to keep failure
// messages short.
QString json(const QJsonValue& v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).left(600);
}

// Fails the current test when ezdxf's probe of a file reports a read error, or any audit error,
// audit fix or recover error. The message starts with the file's base name, the part after the
// last slash. QVERIFY2 returns only from this helper, so callers must check
// QTest::currentTestFailed afterwards.
void verify_clean(const QJsonObject& p)
{
    const QString name = p.value("path").toString().section(QLatin1Char('/'), -1);
    QVERIFY2(!p.contains("read_error"), qPrintable(name + " " + p.value("read_error").toString()));
    QVERIFY2(p.value("audit_errors").toArray().isEmpty(), qPrintable(name + json(p.value("audit_errors"))));
    QVERIFY2(p.value("audit_fixes").toArray().isEmpty(), qPrintable(name + json(p.value("audit_fixes"))));
    QVERIFY2(p.value("recover_errors").toArray().isEmpty(), qPrintable(name + json(p.value("recover_errors"))));
}

// The same entities, in the same order, with the same handles and attributes. Owners differ after
// an upgrade from R12 (block records are new); `dropped` lists attributes the later version has
// no place for.
void compare_entities(const QJsonArray& before, const QJsonArray& after, const QString& where,
                      const QStringList& dropped = {})
{
    // Sizes are checked first because the loop pairs the entities by position: entity i before
    // must match entity i after.
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        QJsonObject a = before[i].toObject(), b = after[i].toObject();
        QJsonObject aa = a.value("attribs").toObject(), ba = b.value("attribs").toObject();
        // The owner is removed both inside attribs and at the entity's top level, so it can differ
        // in neither place.
        for (const QString& k : dropped + QStringList{"owner"}) {
            aa.remove(k);
            ba.remove(k);
        }
        // The stripped copies are put back so that the whole-object comparison below still covers
        // every other key.
        a["attribs"] = aa;
        b["attribs"] = ba;
        a.remove("owner");
        b.remove("owner");
        QVERIFY2(a == b, qPrintable(where + "\n" + json(a) + "\n" + json(b)));
    }
}

}  // namespace

class TestEzdxfRoundtrip : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The whole test case is skipped, with the reason given by ezdxf_missing, when that reason
        // is non-empty.
        if (const QString why = ezdxf_missing(); !why.isEmpty()) QSKIP(qPrintable(why));
    }

    void files_written_back_keep_their_content()
    {
        QTemporaryDir dir;
        QString error;
        // The Python script writes the sample files into the temporary directory; an empty result
        // counts as a failure, with `error` as the message.
        QVERIFY2(!ezdxf_script("ezdxf_make_samples.py", {dir.path()}, &error).isEmpty(), qPrintable(error));

        // `files` holds pairs of source and written-back path, in order. Probe i is the source of
        // a pair and probe i+1 its copy, and the first two pairs are the R12 upgrades, which the
        // probe loop treats apart.
        QStringList files;
        // R12 content upgraded to R2000 and R2018.
        for (auto v : {R2000, R2018}) {
            // Each pass reads r12.dxf again, so the R2018 upgrade starts from the untouched R12
            // document and not from the one already set to R2000.
            auto d = read_file(dir.filePath("r12.dxf").toStdString());
            QCOMPARE(d->version(), std::string(R12));
            d->set_version(v);
            // The output file name takes the first six characters of the version constant.
            files << dir.filePath("r12.dxf") << dir.filePath(QStringLiteral("r12_%1.dxf").arg(QLatin1String(v.data(), 6)));
            save(*d, files.back().toStdString());
        }
        // Each version written back in its own version.
        for (auto v : kVersions) {
            const QString source = dir.filePath(QStringLiteral("ezdxf_%1.dxf").arg(QLatin1String(v.data(), 6)));
            auto d = read_file(source.toStdString());
            QCOMPARE(d->version(), std::string(v));
            files << source << dir.filePath(QStringLiteral("korvel_%1.dxf").arg(QLatin1String(v.data(), 6)));
            // files.back() is the output path just appended, so each document is saved next to its
            // source.
            save(*d, files.back().toStdString());
            // Completing the structure again changes nothing.
            QFile saved(files.back());
            QVERIFY(saved.open(QIODevice::ReadOnly));
            // The bytes on disk are compared with a second serialisation of the same document.
            // Writing it a second time must produce identical bytes.
            QVERIFY(saved.readAll() == QByteArray::fromStdString(write_string(*d)));
        }

        // One probe object per file, in order; a size mismatch means the probe failed, and `error`
        // says why.
        const QJsonArray probes = ezdxf_probe(files, &error);
        QVERIFY2(probes.size() == files.size(), qPrintable(error));
        for (int i = 0; i < probes.size(); i += 2) {
            const QJsonObject before = probes[i].toObject(), after = probes[i + 1].toObject();
            verify_clean(after);
            // A failure inside verify_clean only leaves that helper, so the test stops here
            // instead.
            if (QTest::currentTestFailed()) return;
            const QString name = files[i + 1].section(QLatin1Char('/'), -1);
            // i = 0 and i = 2 are the R12 upgrades to R2000 and R2018, which ezdxf must report as
            // AC1015 and AC1032.
            if (i < 4) {
                QCOMPARE(after.value("version").toString(), i == 0 ? QStringLiteral("AC1015") : QStringLiteral("AC1032"));
                for (const QString& layout : {QStringLiteral("Model"), QStringLiteral("Layout1")})
                    compare_entities(layout_entities(before, layout), layout_entities(after, layout), name + " " + layout,
                                     {"defpoint4", "defpoint5"});
                // Blocks whose names start with '$' are skipped: they hold R12's two spaces, and
                // the layout comparison above already covers their content.
                const QJsonObject blocks = before.value("blocks").toObject();
                for (auto it = blocks.begin(); it != blocks.end(); ++it)
                    if (!it.key().startsWith(QLatin1Char('$')))
                        compare_entities(it.value().toArray(), after.value("blocks").toObject().value(it.key()).toArray(),
                                         name + " " + it.key());
                QCOMPARE(after.value("layers"), before.value("layers"));
                // R12 names of the two spaces give way to the later ones, with no second definition.
                for (const QString& b : after.value("blocks").toObject().keys())
                    QVERIFY2(!b.startsWith(QLatin1Char('$')), qPrintable(name + " " + b));
                QCOMPARE(after.value("appids"), before.value("appids"));
                // Only the upgrade pairs take this branch; the checks below are for files written
                // back in their own version.
                continue;
            }
            QCOMPARE(after.value("version"), before.value("version"));
            // For a same-version write-back, each listed part must be identical as ezdxf sees it.
            for (const char* part : {"layouts", "blocks", "objects", "layers", "groups", "rootdict", "appids"})
                QVERIFY2(after.value(part) == before.value(part),
                         qPrintable(name + " " + part + "\n" + json(before.value(part)) + "\n" + json(after.value(part))));
            const QJsonArray msp = layout_entities(after, "Model");
            // The written file must still end its model space with a KORVEL_INCONNU entity and
            // still hold a KORVEL_OBJET object, so these custom types are written back.
            QCOMPARE(msp.last().toObject().value("type").toString(), QStringLiteral("KORVEL_INCONNU"));
            bool unknown_object = false;
            for (const auto& o : after.value("objects").toArray())
                unknown_object |= o.toObject().value("type").toString() == QStringLiteral("KORVEL_OBJET");
            QVERIFY2(unknown_object, qPrintable(name));
        }
    }
};

KORVEL_TEST_APPLESS_MAIN(TestEzdxfRoundtrip)

}  // namespace test_ezdxf_roundtrip

#include "test_ezdxf_roundtrip.moc"
