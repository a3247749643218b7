#include "dxf/reader.h"
#include "dxf/snapshot.h"
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include "test_main.h"

#include <set>

namespace test_corpus {

namespace {

QString corpus_dir() { return QStringLiteral(KORVEL_SOURCE_DIR "/../shared/dxf-corpus"); }

// Model-space entities as the independent reader counts them: a POLYLINE or INSERT with its
// VERTEX/ATTRIB/SEQEND is one, and the extra columns of a multi-column MTEXT (MTEXT entities
// that another MTEXT lists in its ACAD_MTEXT_COLUMNS extended data) belong to their first column.
std::size_t modelspace_count(dxf::Drawing& d)
{
    std::set<dxf::Handle> columns;
    for (const dxf::Entity* e : d.modelspace().entities()) {
        if (e->type() != "MTEXT") continue;
        bool inside = false;
        for (const dxf::Tag& t : e->xdata("ACAD")) {
            if (t.code == 1000) inside = t.text() == "ACAD_MTEXT_COLUMNS_BEGIN";
            else if (inside && t.code == 1005) columns.insert(dxf::handle_from_string(t.text()));
        }
    }
    std::size_t n = 0;
    for (const dxf::Entity* e : d.modelspace().entities())
        if (e->type() != "MTEXT" || !columns.count(e->handle())) ++n;
    return n;
}

}  // namespace

class TestCorpus : public QObject {
    Q_OBJECT
private slots:
    // Every file loads or raises dxf::Error (an escaping exception or a crash fails the run).
    void every_file_loads_or_fails_cleanly()
    {
        if (!QDir(corpus_dir()).exists()) QSKIP("pas de corpus DXF à côté des sources (../shared/dxf-corpus)");
        int loaded = 0, refused = 0;
        QDirIterator it(corpus_dir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            try {
                dxf::read_file(path.toStdString());
                ++loaded;
            } catch (const dxf::Error& e) {
                if (path.endsWith(".dxf", Qt::CaseInsensitive)) qInfo("%s : %s", qPrintable(path), e.what());
                ++refused;
            }
        }
        QVERIFY(loaded > 200);
        qInfo("%d fichiers lus, %d refusés", loaded, refused);
    }

    void modelspace_counts_match_the_independent_reader()
    {
        QFile index(corpus_dir() + "/INDEX.tsv");
        if (!index.open(QIODevice::ReadOnly)) QSKIP("pas de corpus DXF à côté des sources (../shared/dxf-corpus)");
        const QStringList header = QString::fromUtf8(index.readLine()).trimmed().split('\t');
        const int path_col = header.indexOf("path"), verdict_col = header.indexOf("ezdxf"),
                  count_col = header.indexOf("msp_entities");
        QVERIFY(path_col >= 0 && verdict_col >= 0 && count_col >= 0);
        int compared = 0;
        QStringList mismatches;
        while (!index.atEnd()) {
            QString line = QString::fromUtf8(index.readLine());
            while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
            const QStringList row = line.split('\t');
            if (row.size() <= count_col || row[verdict_col] != "ok") continue;
            const QString path = corpus_dir() + "/" + row[path_col];
            try {
                auto d = dxf::read_file(path.toStdString());
                const std::size_t n = modelspace_count(*d);
                if (n != row[count_col].toULongLong())
                    mismatches << QString("%1 : %2 au lieu de %3").arg(row[path_col]).arg(n).arg(row[count_col]);
            } catch (const dxf::Error& e) {
                mismatches << QString("%1 : %2").arg(row[path_col], e.what());
            }
            ++compared;
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join('\n')));
        QVERIFY(compared > 150);
    }

    // Files of other programs, written in their own version (R2000 for older ones, R2018 for
    // newer ones): a read drawing of R2000 or later has its structure, writing it leaves it as it
    // was and gives the same bytes twice, and the file written holds all its version requires.
    void written_files_leave_the_drawing_as_read()
    {
        if (!QDir(corpus_dir()).exists()) QSKIP("pas de corpus DXF à côté des sources (../shared/dxf-corpus)");
        QStringList faults;
        int written = 0;
        QDirIterator it(corpus_dir(), {"*.dxf", "*.DXF"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            std::unique_ptr<dxf::Drawing> d;
            try {
                d = dxf::read_file(path.toStdString());
            } catch (const dxf::Error&) {
                continue;
            }
            const std::string own = d->version();
            dxf::WriteOptions options;
            if (own < dxf::R2000) options.version = dxf::R2000;
            else if (own > dxf::R2018) options.version = dxf::R2018;
            else if (!dxf::has_structure(*d)) faults << path + " : structure incomplète après lecture";
            const std::string before = fixtures::snapshot(*d);
            const std::string first = dxf::write_string(*d, options);
            if (fixtures::snapshot(*d) != before) faults << path + " : dessin modifié par l'écriture";
            if (dxf::write_string(*d, options) != first) faults << path + " : deux écritures différentes";
            if (!dxf::has_structure(*dxf::read_buffer(first, {}, dxf::Structure::AsRead)))
                faults << path + " : structure incomplète dans le fichier écrit";
            ++written;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY(written > 200);
    }
};

KORVEL_TEST_APPLESS_MAIN(TestCorpus)

}  // namespace test_corpus

#include "test_corpus.moc"
