/*
 * Reads a table row by row from a CSV file or from the first worksheet of an .xlsx workbook,
 * behind one TableReader interface, and open picks the reader by suffix. Each next call fills a
 * TableRow with its cells, its source line or row number and the first problem in that row. It
 * returns false at the end or after a file-level error, which error() then reports. The CSV reader
 * streams the file through a 64 KiB buffer. The XLSX reader inflates zip entries through a
 * QIODevice, loading shared strings first and then streaming the sheet's XML.
 */
#include "tablereader.h"

#include "platform/export/csvwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <unzip.h>

namespace nm::foods {

namespace {

// Size of each CSV read and of the sample used to guess the separator.
constexpr qsizetype kChunk = 64 * 1024;

QString cannotOpen(const QString& path, const QString& reason) {
    return QStringLiteral("The file %1 could not be opened: %2").arg(QDir::toNativeSeparators(path), reason);
}

// ---- CSV -----------------------------------------------------------------------------------------

class CsvReader : public TableReader {
public:
    // On any failure m_error is set, and next returns false from its first call.
    explicit CsvReader(const QString& path) : m_file(path) {
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_error = cannotOpen(path, m_file.errorString());
            return;
        }
        // At least 1, so fraction never divides by zero on an empty file.
        m_size = std::max<qint64>(1, m_file.size());
        QByteArray head = m_file.peek(kChunk);
        // A UTF-8 byte order mark is skipped in the file and removed from the sample, so it
        // neither joins the first cell nor skews the guess.
        if (head.startsWith("\xEF\xBB\xBF")) {
            (void)m_file.skip(3);
            head.remove(0, 3);
        }
        m_separator = detectSeparator(head);
    }

    // One call reads one record, which may span several lines when a quoted field holds line
    // breaks. row.line is the line the record starts on.
    bool next(TableRow& row) override {
        row = TableRow();
        // End of input here means a file ending in a line break yields no empty row after it.
        if (!m_error.isEmpty() || peek() < 0)
            return false;
        row.line = m_line;
        QByteArray field;
        bool quoted = false;
        bool inQuotes = false;
        for (;;) {
            const int c = get();
            // At the end of input a read error drops the partial row. Otherwise the last field is
            // closed and the row returned, even without a final line break.
            if (c < 0) {
                if (!m_error.isEmpty())
                    return false;
                if (inQuotes && row.error.isEmpty())
                    row.error = QStringLiteral("a quoted field is not closed before the end of the file");
                finishField(row, field, quoted);
                return true;
            }
            if (inQuotes) {
                // A doubled quote inside quotes is one literal quote, and a single one ends the
                // quoted part. Anything after it, up to the separator, is added as plain text.
                if (c == '"') {
                    if (peek() == '"') {
                        get();
                        field += '"';
                    } else {
                        inQuotes = false;
                    }
                } else {
                    // Line breaks inside a field still advance m_line, and CR LF counts once, on
                    // its LF.
                    if (c == '\n' || (c == '\r' && peek() != '\n'))
                        ++m_line;
                    field += char(c);
                }
                continue;
            }
            // A quote opens quoting only as a field's first character, so a quote further in is
            // kept as text.
            if (c == '"' && field.isEmpty() && !quoted) {
                inQuotes = quoted = true;
            } else if (c == m_separator) {
                finishField(row, field, quoted);
                field.clear();
                quoted = false;
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && peek() == '\n')
                    get();
                ++m_line;
                finishField(row, field, quoted);
                return true;
            } else {
                field += char(c);
            }
        }
    }

    QString error() const override { return m_error; }
    // Bytes consumed, that is the file position less what is still unread in the buffer, over the
    // size taken at open.
    double fraction() const override {
        return double(m_file.pos() - (m_buffer.size() - m_pos)) / double(m_size);
    }

private:
    // Counts commas and semicolons outside quotes, up to the first line break that follows at
    // least one of them, so blank leading lines are passed over. A tie, or no separator at all,
    // gives a comma. Example: a;b;c,d gives 2 semicolons to 1 comma, so ';'.
    static char detectSeparator(const QByteArray& head) {
        bool inQuotes = false;
        int commas = 0;
        int semicolons = 0;
        for (char c : head) {
            if (c == '"') {
                inQuotes = !inQuotes;
            } else if (!inQuotes && (c == '\n' || c == '\r')) {
                if (commas + semicolons > 0)
                    break;
            } else if (!inQuotes && c == ',') {
                ++commas;
            } else if (!inQuotes && c == ';') {
                ++semicolons;
            }
        }
        return semicolons > commas ? ';' : ',';
    }

    void finishField(TableRow& row, const QByteArray& bytes, bool quoted) {
        // A decoder for each field. Invalid bytes mark the row, and the decoded text is still
        // added.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decode(bytes);
        if (decode.hasError() && row.error.isEmpty())
            row.error = QStringLiteral("the line is not UTF-8 text");
        // Undo the CSV export's protection of a cell a spreadsheet could take for a formula.
        if (quoted && text.startsWith(u'\'') && platform::CsvWriter::needsProtection(text.mid(1)))
            text.remove(0, 1);
        row.cells << text;
    }

    // Gives the next byte as 0 to 255 without taking it, or -1 when nothing is left. Refilling
    // here lets the quote and CR checks look across a chunk boundary.
    int peek() {
        if (m_pos >= m_buffer.size() && !refill())
            return -1;
        return static_cast<unsigned char>(m_buffer.at(m_pos));
    }
    int get() {
        const int c = peek();
        if (c >= 0)
            ++m_pos;
        return c;
    }
    // An empty read is the end of the file unless the device reports an error, which is kept only
    // if none is recorded yet.
    bool refill() {
        // Closed when opening failed, so reading ends at once.
        if (!m_file.isOpen())
            return false;
        m_buffer = m_file.read(kChunk);
        m_pos = 0;
        if (m_buffer.isEmpty() && m_file.error() != QFileDevice::NoError && m_error.isEmpty())
            m_error = QStringLiteral("The file %1 could not be read: %2")
                          .arg(QDir::toNativeSeparators(m_file.fileName()), m_file.errorString());
        return !m_buffer.isEmpty();
    }

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_size = 1;
    char m_separator = ',';
    // Counts from 1 and goes up with every line break read, quoted ones included.
    int m_line = 1;
    QString m_error;
};

// ---- XLSX ----------------------------------------------------------------------------------------

// The format writes characters XML cannot hold as _xHHHH_ (and a literal "_x" as _x005F_x).
QString decodeEscapes(const QString& text) {
    // Returns at once when no escape can be present.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The i + 6 bound makes sure the closing underscore exists, and the four characters
        // between must parse as hex. Example: _x005F_x000D_ decodes _x005F_ to an underscore and
        // keeps x000D_, giving the literal _x000D_.
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t> elements, runs included, phonetic guides left out.
QString readStringItem(QXmlStreamReader& xml) {
    QString text;
    // Called with the reader on the item's start element. Its name is kept so the loop stops at
    // the matching end, whether <si> or <is>. Nested rPh elements are skipped by counting depth.
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    // Escapes are decoded once, after every run is joined.
    return decodeEscapes(text);
}

// The column of a cell reference such as "C5", from 0; -1 when it has none.
int columnOf(QStringView ref) {
    // Letters are read as base 26 with A as 1, ignoring case and stopping at the first non-letter;
    // more than three letters is refused. Example: AB5 gives 1·26 + 2 = 28, returned as 27.
    int col = 0;
    int letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        col = col * 26 + (u - u'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : col - 1;
}

// Relation targets are relative to xl/ unless they start with a slash, which makes them relative
// to the archive's root. Example: worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml.
QString resolvedTarget(QString target) {
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

// One entry of a zip archive, read as it is inflated.
class ZipEntry : public QIODevice {
public:
    // Borrows the archive handle and reads the handle's current entry, so only one ZipEntry per
    // archive can be open at a time.
    explicit ZipEntry(unzFile zip) : m_zip(zip) {}
    ~ZipEntry() override { close(); }

    bool openEntry(const QString& name) {
        const QByteArray n = name.toUtf8();
        if (unzLocateFile(m_zip, n.constData(), 2 /* letter case ignored */) != UNZ_OK)
            return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        // The uncompressed size from the entry's header, used only for progress.
        m_size = qint64(info.uncompressed_size);
        m_read = 0;
        return QIODevice::open(QIODevice::ReadOnly);
    }
    // Closes the zip entry only if one was opened, so destroying an entry whose openEntry failed
    // leaves the archive untouched.
    void close() override {
        if (isOpen())
            unzCloseCurrentFile(m_zip);
        QIODevice::close();
    }
    // Inflation only goes forward; size still reports the whole entry so progress can be worked
    // out.
    bool isSequential() const override { return true; }
    qint64 size() const override { return m_size; }
    qint64 consumed() const { return m_read; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // At most 1 MiB per call. A negative result marks the entry damaged, and 0 is the end of
        // the entry.
        const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, 1 << 20)));
        if (n < 0) {
            m_failed = true;
            setErrorString(QStringLiteral("the archive is damaged (error %1)").arg(n));
            return -1;
        }
        // Inflated bytes so far, the numerator of the reader's progress.
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 m_size = 0;
    qint64 m_read = 0;
    bool m_failed = false;
};

class XlsxReader : public TableReader {
public:
    // Any failure leaves m_error set or m_sheet empty, so next returns false at once.
    explicit XlsxReader(const QString& path) : m_path(path) {
        if (!QFileInfo::exists(path)) {
            m_error = cannotOpen(path, QStringLiteral("No such file or directory"));
            return;
        }
        m_zip = unzOpen64(QFile::encodeName(path).constData());
        if (!m_zip) {
            m_error =
                QStringLiteral("The file %1 is not an .xlsx workbook.").arg(QDir::toNativeSeparators(path));
            return;
        }
        QString sheet;
        QString shared;
        // findParts sets m_error itself when it fails.
        if (!findParts(sheet, shared))
            return;
        // Read in full before the sheet is opened, because the archive handle has one current
        // entry at a time. A workbook with no shared strings is read as usual.
        if (!shared.isEmpty() && !readSharedStrings(shared))
            return;
        // Opened last and kept open: the XML reader pulls the sheet from it as next asks for rows.
        m_sheet = std::make_unique<ZipEntry>(m_zip);
        if (!m_sheet->openEntry(sheet)) {
            m_error = badWorkbook(QStringLiteral("its first worksheet could not be found"));
            m_sheet.reset();
            return;
        }
        m_xml.setDevice(m_sheet.get());
    }
    ~XlsxReader() override {
        // The sheet entry is closed before the archive it belongs to.
        m_sheet.reset();
        if (m_zip)
            unzClose(m_zip);
    }

    // Skips everything up to the next row start, and the end of sheetData is the normal finish.
    bool next(TableRow& row) override {
        row = TableRow();
        if (!m_error.isEmpty() || !m_sheet || m_done)
            return false;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement() && m_xml.name() == u"row") {
                readRow(row);
                // A row cut short by an XML error is not returned; the error falls through to be
                // reported.
                if (m_xml.hasError())
                    break;
                return true;
            }
            if (m_xml.isEndElement() && m_xml.name() == u"sheetData") {
                m_done = true;
                return false;
            }
        }
        // An inflation failure is reported in place of the XML error it may bring.
        if (m_sheet->failed())
            m_error = badWorkbook(m_sheet->errorString());
        else if (m_xml.hasError())
            m_error = badWorkbook(m_xml.errorString());
        // After the end or an error, later calls return false without reading.
        m_done = true;
        return false;
    }

    QString error() const override { return m_error; }
    // Inflated bytes of the sheet over its uncompressed size, or 1 when no sheet is open.
    double fraction() const override {
        return m_sheet ? double(m_sheet->consumed()) / double(std::max<qint64>(1, m_sheet->size())) : 1.0;
    }

private:
    QString badWorkbook(const QString& why) const {
        return QStringLiteral("The workbook %1 could not be read: %2")
            .arg(QDir::toNativeSeparators(m_path), why);
    }

    // Reads a whole entry into memory; false when it is missing or fails to inflate.
    bool readEntry(const QString& name, QByteArray& out) {
        ZipEntry entry(m_zip);
        if (!entry.openEntry(name))
            return false;
        out = entry.readAll();
        return !entry.failed();
    }

    // The first worksheet and the shared strings, as the workbook's relations name them.
    bool findParts(QString& sheet, QString& shared) {
        QByteArray workbook;
        QByteArray rels;
        // workbook.xml is the one part whose absence means the file is not a workbook.
        if (!readEntry(QStringLiteral("xl/workbook.xml"), workbook)) {
            m_error =
                QStringLiteral("The file %1 is not an .xlsx workbook.").arg(QDir::toNativeSeparators(m_path));
            return false;
        }
        QString firstId;
        QXmlStreamReader wb(workbook);
        // Only the first sheet element counts, and the loop ends once its id is found. The
        // attribute is matched by local name, whatever its prefix.
        while (!wb.atEnd() && firstId.isEmpty()) {
            if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == u"sheet") {
                for (const QXmlStreamAttribute& a : wb.attributes())
                    if (a.name() == u"id")
                        firstId = a.value().toString();
            }
        }
        // A missing relations part is not an error: the default sheet path is used and no shared
        // strings are read.
        if (readEntry(QStringLiteral("xl/_rels/workbook.xml.rels"), rels)) {
            QXmlStreamReader r(rels);
            while (!r.atEnd()) {
                if (r.readNext() != QXmlStreamReader::StartElement || r.name() != u"Relationship")
                    continue;
                const QXmlStreamAttributes a = r.attributes();
                const QString target = resolvedTarget(a.value(QLatin1String("Target")).toString());
                if (!firstId.isEmpty() && a.value(QLatin1String("Id")) == firstId)
                    sheet = target;
                // The shared strings part is known by the end of its relation type.
                if (a.value(QLatin1String("Type")).endsWith(u"/sharedStrings"))
                    shared = target;
            }
        }
        // Used when the relations are missing or name no target for the first sheet.
        if (sheet.isEmpty())
            sheet = QStringLiteral("xl/worksheets/sheet1.xml");
        return true;
    }

    // Every item is appended in order, so a cell's index is its place in m_shared.
    bool readSharedStrings(const QString& name) {
        ZipEntry entry(m_zip);
        if (!entry.openEntry(name))
            return true; // a relation to a missing part: cells that need it are reported as they come
        QXmlStreamReader xml(&entry);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
                m_shared << readStringItem(xml);
        }
        if (entry.failed() || xml.hasError()) {
            m_error = badWorkbook(entry.failed() ? entry.errorString() : xml.errorString());
            return false;
        }
        return true;
    }

    void readRow(TableRow& row) {
        bool ok = false;
        const int number = m_xml.attributes().value(QLatin1String("r")).toInt(&ok);
        row.line = ok ? number : m_lastRow + 1;
        m_lastRow = row.line;
        // A cell without r follows the cell before it in the row.
        int nextColumn = 0;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isEndElement() && m_xml.name() == u"row")
                return;
            if (!m_xml.isStartElement() || m_xml.name() != u"c")
                continue;
            const QXmlStreamAttributes a = m_xml.attributes();
            int column =
                a.hasAttribute(QLatin1String("r")) ? columnOf(a.value(QLatin1String("r"))) : nextColumn;
            // A bad reference or a column past 16384 falls back to the next column, and the row
            // notes the first such problem.
            if (column < 0 || column >= 16384) {
                if (row.error.isEmpty())
                    row.error = QStringLiteral("a cell has the reference %1, which names no column")
                                    .arg(a.value(QLatin1String("r")).toString());
                column = nextColumn;
            }
            nextColumn = column + 1;
            const QString type = a.value(QLatin1String("t")).toString();
            QString value;
            QString inlineText;
            while (!m_xml.atEnd()) {
                m_xml.readNext();
                if (m_xml.isEndElement() && m_xml.name() == u"c")
                    break;
                if (!m_xml.isStartElement())
                    continue;
                // Only the raw value and inline text are kept; every other child element is
                // skipped.
                if (m_xml.name() == u"v")
                    value = m_xml.readElementText();
                else if (m_xml.name() == u"is")
                    inlineText = readStringItem(m_xml);
                else
                    m_xml.skipCurrentElement();
            }
            QString text;
            // The t attribute picks the source: a shared string by index, inline text, a boolean
            // shown as TRUE or FALSE, or otherwise the raw value with escapes decoded.
            if (type == u"s") {
                const int index = value.toInt(&ok);
                if (ok && index >= 0 && index < m_shared.size())
                    text = m_shared.at(index);
                else if (row.error.isEmpty())
                    row.error = QStringLiteral("a cell names a shared text the workbook does not hold");
            } else if (type == u"inlineStr") {
                text = inlineText;
            } else if (type == u"b") {
                text = value.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else {
                text = decodeEscapes(value);
            }
            // Columns skipped before this cell stay empty, so each cell keeps its sheet position.
            // Example: cells at A and C give three cells, the middle one empty.
            if (row.cells.size() <= column)
                row.cells.resize(column + 1);
            row.cells[column] = text;
        }
    }

    QString m_path;
    QString m_error;
    QStringList m_shared;
    unzFile m_zip = nullptr;
    std::unique_ptr<ZipEntry> m_sheet;
    QXmlStreamReader m_xml;
    int m_lastRow = 0;
    bool m_done = false;
};

} // namespace

bool isWorkbookPath(const QString& path) {
    // Only the suffix is compared, ignoring case; every other file is read as CSV.
    return QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
}

// Always returns a reader. A file that cannot be opened shows up through error() and a next that
// returns false.
std::unique_ptr<TableReader> TableReader::open(const QString& path) {
    if (isWorkbookPath(path))
        return std::make_unique<XlsxReader>(path);
    return std::make_unique<CsvReader>(path);
}

} // namespace nm::foods
