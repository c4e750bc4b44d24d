/*
 * Supports the export tests with awkward cell data and a matching table description, a copy of the
 * CSV writer's formula guard, a CSV reader that reports malformed quoting, and runners for outside
 * programs. The CSV reader and the guard let a test compare exported bytes with the rows it fed
 * in. runTool and convertWithLibreOffice start a process, wait with fixed timeouts, and report
 * failure as an empty array plus text in an optional error out-parameter. LibreOffice runs with a
 * throw-away home and profile, so it never touches the user's own settings. No state is kept
 * between calls.
 */
#include "exporttesthelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace nm::platform::testing {

// Seven records of four cells each, one per column of awkwardTable, including one made entirely of
// empty cells.
QVector<QStringList> awkwardRows() {
    return {
        {QStringLiteral("plain"), QStringLiteral("say \"cheese\""), QStringLiteral("one, two"), QString()},
        {QStringLiteral("{braces}"), QStringLiteral("back\\slash"), QStringLiteral("\\par \\u8364? {\\b x}"),
         QStringLiteral("}{")},
        {QStringLiteral("Äpfel, Öl & Süß"), QStringLiteral("Ελληνικά"), QStringLiteral("Кириллица"),
         QStringLiteral("日本語 한국어")},
        {QStringLiteral("🍎 apple 🥦"), QStringLiteral(" * "), QStringLiteral("*"),
         QStringLiteral("€ 5")},
        {QStringLiteral("0123"), QStringLiteral("=1+2"), QStringLiteral("12.50"), QStringLiteral("-3")},
        {QString(), QString(), QString(), QString()},
        {QStringLiteral("two\nlines"), QStringLiteral("a;b"), QStringLiteral("\"\""),
         QStringLiteral("'quoted'")},
    };
}

ExportTable awkwardTable(const QString& name) {
    ExportTable t;
    t.name = name;
    // Each column has a title, a width and an alignment; the third column has an empty title, and
    // the titles and table titles hold quotes, commas and braces.
    t.columns = {{QStringLiteral("Name"), 30, Qt::AlignLeft},
                 {QStringLiteral("A \"x\""), 10, Qt::AlignCenter},
                 {QString(), 20, Qt::AlignRight},
                 {QStringLiteral("Group, kind"), 20, Qt::AlignLeft}};
    t.titles = {QStringLiteral("Food list {all}"), QStringLiteral("Benefit, O AND A")};
    t.options.procName = QStringLiteral("BrowseFood:VOX6");
    return t;
}

// Takes the records by value and quotes a copy: "=1+2" becomes "'=1+2" and "-3" becomes "'-3",
// while "12.50" and "0123" stay as they are.
QVector<QStringList> asCsvText(QVector<QStringList> records) {
    for (QStringList& record : records)
        for (QString& cell : record)
            if (cell.startsWith(u'=') || cell.startsWith(u'+') || cell.startsWith(u'-') ||
                cell.startsWith(u'@') || cell.startsWith(u'\t') || cell.startsWith(u'\r'))
                cell.prepend(u'\'');
    return records;
}

// A character-by-character state machine: `quoted` is true inside a quoted section, and
// `wasQuoted` stays true from a field's closing quote until the next separator. Inside quotes, ""
// gives one quote and line breaks are kept, so "say ""cheese""" reads as say "cheese". Any fault
// only clears `good`; parsing goes on, and the records are still returned.
QVector<QStringList> parseCsv(const QByteArray& bytes, bool* ok) {
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QVector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    bool good = true;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            // A quote after unquoted text, or a second quoted section in the same field, is
            // malformed.
            if (!field.isEmpty() || wasQuoted)
                good = false; // a quote inside an unquoted field
            quoted = true;
            wasQuoted = true;
        } else if (c == u',') {
            record << field;
            field.clear();
            wasQuoted = false;
        } else if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') {
            ++i;
            record << field;
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
        } else if (c == u'\n' || c == u'\r') {
            good = false; // a bare line break outside quotes
            record << field;
            records << record;
            record.clear();
            field.clear();
            wasQuoted = false;
        } else {
            // Text after a closing quote, as in "a"b, is malformed.
            if (wasQuoted)
                good = false;
            field += c;
        }
    }
    if (quoted)
        good = false;
    // A trailing CRLF leaves nothing pending, so it adds no empty record; empty input gives no
    // records and reports ok.
    if (!field.isEmpty() || !record.isEmpty()) {
        record << field;
        records << record;
    }
    if (ok)
        *ok = good;
    return records;
}

QByteArray runTool(const QString& program, const QStringList& args, QString* error) {
    QProcess p;
    p.start(program, args);
    // The process gets 10 seconds to start and 180 to finish; a crash or a nonzero exit code
    // counts as failure, and its stderr goes into the message. A run that succeeds with no output
    // also returns an empty array.
    if (!p.waitForStarted(10000) || !p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("%1 failed: %2 %3")
                         .arg(program, p.errorString(), QString::fromLocal8Bit(p.readAllStandardError()));
        return {};
    }
    return p.readAllStandardOutput();
}

bool libreOfficeAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

QByteArray convertWithLibreOffice(const QString& file, const QString& filter, const QString& suffix,
                                  QString* error, const QString& inFilter) {
    // QTemporaryDir removes both folders when the function returns, so the output is read before
    // that. UserInstallation takes a file URL, hence QUrl::fromLocalFile.
    QTemporaryDir home;
    QTemporaryDir out;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    const QString profile = QUrl::fromLocalFile(home.filePath(QStringLiteral("profile"))).toString();
    QStringList args{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                     QStringLiteral("--norestore")};
    if (!inFilter.isEmpty())
        args << QStringLiteral("--infilter=") + inFilter;
    args << QStringLiteral("--convert-to") << filter << QStringLiteral("--outdir") << out.path() << file;
    p.start(QStringLiteral("soffice"), args);
    // Only a start or finish timeout counts as not running; the exit code is not checked, and
    // success is judged by the output file below.
    if (!p.waitForStarted(10000) || !p.waitForFinished(240000)) {
        if (error)
            *error = QStringLiteral("LibreOffice did not run: ") + p.errorString();
        p.kill();
        return {};
    }
    // LibreOffice names its output after the input's complete base name: food.list.csv converted
    // with suffix xlsx becomes food.list.xlsx in the out folder.
    const QString made = out.filePath(QFileInfo(file).completeBaseName() + u'.' + suffix);
    QFile f(made);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("LibreOffice made no %1: %2 %3")
                         .arg(made, QString::fromLocal8Bit(p.readAllStandardOutput()),
                              QString::fromLocal8Bit(p.readAllStandardError()));
        return {};
    }
    return f.readAll();
}

} // namespace nm::platform::testing
