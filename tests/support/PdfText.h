#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace velto::test {

// A word of a PDF as poppler's pdftotext finds it: its page (from 1) and its box in points.
struct PdfWord
{
    QString text;
    int page = 0;
    QRectF box;
};

// Text as pdftotext gives it back, made comparable: Arabic presentation forms folded to their
// letters, direction marks and every blank dropped (the shaped glyphs come with blanks of their own).
inline QString flatPdfText(const QString& text)
{
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_KC)) {
        const char16_t u = c.unicode();
        if (c.isSpace() || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069))
            continue;
        out.append(c);
    }
    return out;
}

// The pages (from 1) of a document's page texts that hold `text`, compared flat.
inline QList<int> pagesWith(const QStringList& pages, const QString& text)
{
    QList<int> found;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (flatPdfText(pages.at(i)).contains(flatPdfText(text)))
            found.append(int(i + 1));
    return found;
}

// A PDF written to a temporary folder and read back with poppler's tools (pdftotext, pdftoppm).
class PdfFile
{
public:
    explicit PdfFile(const QByteArray& pdf) : m_path(m_dir.filePath(QStringLiteral("doc.pdf")))
    {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }

    QString path() const { return m_path; }

    // The text of each page, laid out as on the page.
    QStringList pageTexts() const
    {
        QStringList pages =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_path, QStringLiteral("-")})
                .split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    // Every word with its page and box.
    QList<PdfWord> words() const
    {
        QList<PdfWord> found;
        QXmlStreamReader xml(
            run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), m_path, QStringLiteral("-")}));
        int page = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("page")) {
                ++page;
            } else if (xml.name() == QLatin1String("word")) {
                const auto a = xml.attributes();
                const QPointF from(a.value(QLatin1String("xMin")).toDouble(),
                                   a.value(QLatin1String("yMin")).toDouble());
                const QPointF to(a.value(QLatin1String("xMax")).toDouble(),
                                 a.value(QLatin1String("yMax")).toDouble());
                found.append(PdfWord{xml.readElementText(), page, QRectF(from, to)});
            }
        }
        return found;
    }

    // The words that read `text` (as pdftotext gives it).
    QList<PdfWord> wordsReading(const QString& text) const
    {
        QList<PdfWord> found;
        for (const PdfWord& w : words())
            if (w.text == text)
                found.append(w);
        return found;
    }

    // Pictures of the pages for a look by eye, when a developer asks for them (VELTO_SHOTS=folder).
    void shoot(const QString& name, int dpi = 70) const
    {
        const QString shots = qEnvironmentVariable("VELTO_SHOTS");
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                         m_path, shots + QLatin1Char('/') + name});
    }

private:
    static QString run(const QString& tool, const QStringList& arguments)
    {
        QProcess process;
        process.start(tool, arguments);
        if (!process.waitForFinished(20000))
            return {};
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace velto::test
