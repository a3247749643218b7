// A turned and mirrored copy of every kind of entity, saved in R2018 and in R12, read by ezdxf:
// no audit error, and ezdxf draws each copy as the image of its original.
#include "support_ezdxf.h"

#include "dxf/dimensions.h"
#include "dxf/edits.h"
#include "dxf/entities.h"
#include "dxf/r12.h"
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

namespace test_ezdxf_edits {

using namespace dxf;
using namespace interop;

// Runs only when ezdxf can be imported, and checks every entity kind after a combined rotation and
// mirror in both output formats.
class TestEzdxfEdits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Skipping here skips the whole class when python3 lacks ezdxf.
        if (const QString why = ezdxf_missing(); !why.isEmpty()) QSKIP(qPrintable(why));
    }

    void mirrored_and_turned_copies_read_as_their_image_data()
    {
        QTest::addColumn<QString>("version");
        // The first six characters of each version constant serve as both the row name and the
        // value that is later compared to pick the writer.
        QTest::newRow("R2018") << QString::fromLatin1(R2018.data(), 6);
        QTest::newRow("R12") << QString::fromLatin1(R12.data(), 6);
    }

    void mirrored_and_turned_copies_read_as_their_image()
    {
        QFETCH(QString, version);
        auto d = new_drawing();
        build_api_sample(*d);
        Layout& msp = d->modelspace();
        // Adds an aligned dimension and a patterned hatch with an island, so these kinds are
        // checked on top of build_api_sample.
        add_aligned_dimension(msp, {3, 6, 0}, {0, 0, 0}, {8, 3, 0});
        HatchData h;
        h.pattern_name = "ANSI31";
        h.pattern_lines = {{45, {0, 0, 0}, {-2.2450640303, 2.2450640303, 0}, {}}};
        HatchPath outer, island;
        outer.flags = 3;
        outer.is_polyline = true;
        outer.vertices = {{20, 0, 0, 0, 0}, {30, 0, 0, 0, 0.4}, {30, 6, 0, 0, 0}, {20, 6, 0, 0, 0}};
        island.flags = 16;
        island.is_polyline = true;
        island.vertices = {{24, 2}, {26, 2}, {26, 4}, {24, 4}};
        h.paths = {outer, island};
        add_hatch(msp, h);

        // m is the combined transform sent to the script; the loop applies the rotation and then
        // the reflection to each copy, one at a time.
        const Matrix44 m = reflection({1, 1, 0}, {4, 3, 0}) * rotation_about({2, -3, 0}, 33);
        QStringList pairs;
        QStringList types;
        // A snapshot of the entities, so the copies attached in the loop are not themselves
        // copied.
        const std::vector<Entity*> originals = msp.entities();
        for (Entity* e : originals) {
            Entity* c = standalone_copy(*e, *d);
            edit_transform(*c, rotation_about({2, -3, 0}, 33));
            edit_transform(*c, reflection({1, 1, 0}, {4, 3, 0}));
            msp.attach(c);
            // Each entry is "original:copy" in handle strings, which is how the script pairs them
            // when handles survive.
            pairs << QString::fromStdString(handle_to_string(e->handle()) + ":" + handle_to_string(c->handle()));
            types << QString::fromUtf8(e->type().data(), int(e->type().size()));
        }

        QTemporaryDir dir;
        const QString file = dir.filePath("copies_" + version + ".dxf");
        const bool r12 = version == QString::fromLatin1(R12.data(), 6);
        if (r12) {
            save_r12(*d, file.toStdString());
        } else {
            WriteOptions options;
            options.version = version.toStdString();
            save(*d, file.toStdString(), options);
        }

        QString error;
        const QJsonArray probes = ezdxf_probe({file}, &error);
        // Probing a single file must give exactly one result; otherwise the probe failed and error
        // says why.
        QVERIFY2(probes.size() == 1, qPrintable(error));
        const QJsonObject p = probes[0].toObject();
        QVERIFY2(!p.contains("read_error"), qPrintable(p.value("read_error").toString()));
        QVERIFY2(p.value("audit_errors").toArray().isEmpty(),
                 qPrintable(QJsonDocument(p.value("audit_errors").toArray()).toJson()));
        const qsizetype written = layout_entities(p, "Model").size();
        // R12 writes a multi-line text as one text a line.
        QVERIFY(r12 ? written >= qsizetype(2 * originals.size()) : written == qsizetype(2 * originals.size()));

        QStringList matrix;
        // Seventeen significant digits let every matrix value round-trip exactly as a double.
        for (double x : m.m) matrix << QString::number(x, 'g', 17);
        // Without handles in R12, each copy is found after all the originals, in the same order.
        const QString out = ezdxf_script("ezdxf_edits.py",
                                          QStringList{file, matrix.join(',')} + (r12 ? QStringList{"halves"} : pairs),
                                          &error);
        const QJsonObject copies = QJsonDocument::fromJson(out.toUtf8()).object();
        // In R12 the script pairs the first half of the entities with the second half, so there is
        // one result per pair.
        QVERIFY2(copies.size() == (r12 ? written / 2 : pairs.size()), qPrintable(error + out));
        int drawn = 0;
        for (const QString& key : copies.keys()) {
            const QJsonObject c = copies.value(key).toObject();
            const QString what = QString::fromUtf8(QJsonDocument(c).toJson(QJsonDocument::Compact));
            QVERIFY2(!c.value("missing").toBool(), qPrintable(key));
            QVERIFY2(c.value("deviation").toDouble() < 2e-3, qPrintable(what));
            QVERIFY2(!c.value("backward").toBool(), qPrintable(what));
            // Counts the copies for which ezdxf produced any drawn points.
            drawn += c.value("points").toInt() > 0;
        }
        // Every kind but the texts has drawn geometry to compare.
        QVERIFY2(drawn >= int(originals.size()) - 2, qPrintable(types.join(' ')));
    }
};

KORVEL_TEST_MAIN(TestEzdxfEdits)

}  // namespace test_ezdxf_edits

#include "test_ezdxf_edits.moc"
