/*
 * Checks how inline formatting codes of multi-line and single-line texts become runs and
 * paragraphs by printing the parse in a compact notation and comparing strings. describe_run
 * prints only style fields that differ from their neutral values, with height compared to the
 * text's own height, always 2 here, and prints a stack as <top kind bottom>. describe prefixes
 * each paragraph with its settings and joins paragraphs with " | ", so one expected string covers
 * the run texts, their styles and the paragraph breaks.
 */
#include "dxf/mtext_format.h"

#include <QStringList>
#include <QTest>

#include "test_main.h"

namespace test_mtext_format {

using namespace dxf;

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A run as "[style]text", its style by what differs from the text's own; a stack as <top kind bottom>.
QString describe_run(const MTextRun& run, double height)
{
    const MTextStyle& s = run.style;
    QStringList parts;
    // Height appears only when it differs from the text height, so \H0.5x on a height of 2 prints
    // h1.
    if (s.height != height) parts << "h" + QString::number(s.height);
    if (s.width != 1) parts << "w" + QString::number(s.width);
    if (s.oblique != 0) parts << "q" + QString::number(s.oblique);
    if (s.tracking != 1) parts << "t" + QString::number(s.tracking);
    if (s.aci) parts << "c" + QString::number(*s.aci);
    // Printed as six hex digits with leading zeros, so a value of 255 would print as 0000ff.
    if (s.rgb) parts << "#" + QString::number(*s.rgb, 16).rightJustified(6, '0');
    // Bold and italic are shown only with a font name.
    if (!s.font.empty()) parts << "f" + qs(s.font) + (s.bold ? "+b" : "") + (s.italic ? "+i" : "");
    if (s.underline) parts << "L";
    if (s.overline) parts << "O";
    if (s.strike) parts << "K";
    const QString style = parts.isEmpty() ? QString() : "[" + parts.join(',') + "]";
    // A stack run prints its parts, not its text.
    if (run.stack) return style + "<" + qs(run.stack->top) + run.stack->kind + qs(run.stack->bottom) + ">";
    return style + qs(run.text);
}

// Paragraphs joined by " | ", each with its settings as "(i..,l..,q..,N)" when it has some.
QString describe(const std::vector<MTextParagraph>& paragraphs, double height)
{
    QStringList out;
    for (const MTextParagraph& p : paragraphs) {
        QStringList settings;
        if (p.first_indent != 0) settings << "i" + QString::number(p.first_indent);
        if (p.left_indent != 0) settings << "l" + QString::number(p.left_indent);
        if (p.right_indent != 0) settings << "r" + QString::number(p.right_indent);
        if (p.alignment) settings << "q" + QString::number(*p.alignment);
        if (p.column_break) settings << "N";
        QString text = settings.isEmpty() ? QString() : "(" + settings.join(',') + ")";
        for (const MTextRun& run : p.runs) text += describe_run(run, height);
        out << text;
    }
    return out.join(" | ");
}

}  // namespace

// What the inline formatting codes of a multi-line text make of its runs and paragraphs.
class TestMTextFormat : public QObject {
    Q_OBJECT

private slots:
    void runs_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("runs");
        // The text's own height is 2.
        QTest::newRow("plain") << "Mur" << "Mur";
        QTest::newRow("absolute height") << "a\\H5;b" << "a[h5]b";
        // Relative heights multiply the current height: 2 × 0.5 = 1, then 1 × 3 = 3.
        QTest::newRow("relative height") << "a\\H0.5x;b\\H3x;c" << "a[h1]b[h3]c";
        QTest::newRow("height ends with its group") << "{\\H4;grand} petit" << "[h4]grand petit";
        // The inner group gives 2 × 2 = 4 with underline; when it closes the height returns to 2
        // but the underline stays until the outer brace.
        QTest::newRow("nested groups") << "{\\L{\\H2x;a}b}c" << "[h4,L]a[L]bc";
        QTest::newRow("width oblique tracking") << "\\W0.8;\\Q15;\\T1.2;x" << "[w0.8,q15,t1.2]x";
        // 2 × 0.5 = 1, back to the neutral width, so nothing is printed.
        QTest::newRow("relative width") << "\\W2;\\W0.5x;x" << "x";
        // \C256 leaves no colour index on "calque".
        QTest::newRow("colour index") << "\\C1;rouge \\C256;calque" << "[c1]rouge calque";
        // The value 255 has its low byte set and prints as red, #ff0000; 16711680 has only its top
        // byte set and prints as #0000ff.
        QTest::newRow("true colour, red first in the low byte") << "\\c255;r\\c16711680;b" << "[#ff0000]r[#0000ff]b";
        // Setting an index clears the true colour of the earlier run.
        QTest::newRow("index after true colour") << "\\c255;r\\C3;v" << "[#ff0000]r[c3]v";
        // b1 and i1 set bold and italic; the second font gives b0 and no i, and both end up off.
        QTest::newRow("font with weight and slant") << "\\fArial|b1|i1|c0|p34;G\\fTimes|b0;n"
                                                    << "[fArial+b+i]G[fTimes]n";
        QTest::newRow("shape font") << "{\\Fsimplex.shx;s}t" << "[fsimplex.shx]st";
        QTest::newRow("underline overline strike") << "\\Ls\\l \\Oo\\o \\Kk\\k" << "[L]s [O]o [K]k";
        QTest::newRow("paragraphs") << "un\\Pdeux^Jtrois" << "un | deux | trois";
        // \X breaks the line like \P.
        QTest::newRow("dimension's second line") << "120\\X2x" << "120 | 2x";
        QTest::newRow("column break") << "a\\Nb" << "a | (N)b";
        QTest::newRow("non-breaking space") << "10\\~m" << "10\u00A0m";
        // %%d, %%p and %%c become °, ± and ⌀; %%% becomes a single percent sign.
        QTest::newRow("specials") << "45%%d %%p0.1 %%c20 100%%%" << "45° ±0.1 ⌀20 100%";
        QTest::newRow("percent alone") << "5% %%z" << "5% %%z";
        // A \U+ not followed by hex digits stays as literal text.
        QTest::newRow("unicode") << "caf\\U+00E9 \\U+zz" << "café \\U+zz";
        QTest::newRow("escapes") << "a\\\\b\\{c\\}" << "a\\b{c}";
        QTest::newRow("caret codes") << "a^Ib^ c^Md" << "a\tb^cd";
        QTest::newRow("fraction") << "75\\S1/2;mm" << "75<1/2>mm";
        // \H0.7x of 2 gives 1.4 for the stack.
        QTest::newRow("tolerance") << "75{\\H0.7x;\\S+0^-0.05;}" << "75[h1.4]<+0^-0.05>";
        QTest::newRow("diagonal") << "\\S3#4;" << "<3#4>";
        // The escaped slash stays part of the text instead of separating the stack.
        QTest::newRow("escaped separator in a stack") << "\\S1\\/2/3;" << "<1/2/3>";
        QTest::newRow("half a stack is text") << "\\S12^;" << "12";
        QTest::newRow("stack without its end") << "\\S1/2" << "<1/2>";
        // The settings carry over to the next paragraph; qc prints as alignment 1 and qr as 2.
        QTest::newRow("paragraph settings") << "\\pxi-3,l3,qc;Puce\\Psuite" << "(i-3,l3,q1)Puce | (i-3,l3,q1)suite";
        QTest::newRow("paragraph alignment right") << "\\pqr;droite" << "(q2)droite";
        QTest::newRow("unknown codes skip to their end") << "\\A1;a\\Z9;b" << "ab";
        // Each code with an unusable value is dropped and the style stays as it was.
        QTest::newRow("bad numbers keep the style") << "\\Habc;\\H-2;\\W0;x" << "x";
        QTest::newRow("unbalanced braces") << "}a{b" << "ab";
        QTest::newRow("trailing backslash") << "fin\\" << "fin";
    }
    void runs()
    {
        QFETCH(QString, raw);
        QFETCH(QString, runs);
        const std::string content = raw.toStdString();
        QCOMPARE(describe(mtext_paragraphs(content, 2.0), 2.0), runs);
    }

    // The control codes of single-line texts.
    void text_runs_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("runs");
        QTest::newRow("plain") << "Cote" << "Cote";
        QTest::newRow("symbols") << "%%c20 45%%d %%p0.1 100%%%" << "⌀20 45° ±0.1 100%";
        QTest::newRow("underline toggled") << "%%uSous%%u-titre" << "[L]Sous-titre";
        // %%o and %%k are never toggled off, so they last to the end of the text.
        QTest::newRow("overline and strike to the end") << "a%%ob%%kc" << "a[O]b[O,K]c";
        // %% with three digits is a character code: %%065 is "A" and %%049 is "1", and the final
        // "1" is plain text.
        QTest::newRow("character by its code") << "%%065%%0491" << "A11";
        // Unknown codes and a trailing %% stay as they are.
        QTest::newRow("unknown code stays") << "5%%z %%" << "5%%z %%";
    }
    void text_runs()
    {
        QFETCH(QString, raw);
        QFETCH(QString, runs);
        MTextParagraph line;
        line.runs = dxf::text_runs(raw.toStdString(), 2.0);
        QCOMPARE(describe({line}, 2.0), runs);
    }

    // A run of one style stays one: wrapping and painting then measure whole words.
    void one_style_is_one_run()
    {
        // The brace group has no codes and \H2; equals the text height, so nothing starts a new
        // run.
        const auto paragraphs = mtext_paragraphs("Mur {porteur} en\\H2; briques", 2.0);
        QCOMPARE(paragraphs.size(), std::size_t(1));
        QCOMPARE(paragraphs[0].runs.size(), std::size_t(1));
        QCOMPARE(qs(paragraphs[0].runs[0].text), QString("Mur porteur en briques"));
    }
};

KORVEL_TEST_MAIN(TestMTextFormat)

}  // namespace test_mtext_format

#include "test_mtext_format.moc"
