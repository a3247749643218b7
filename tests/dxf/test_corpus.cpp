#include "dxf/reader.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

#include <set>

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
};

QTEST_APPLESS_MAIN(TestCorpus)
#include "test_corpus.moc"
