/*
 * Connects callers to the format writers. makeTableWriter picks the writer for a file kind.
 * writeTable drives a writer through begin, one writeRow per row and finish. exportToFile wraps
 * that in a SafeFile, so the file at the path is committed only after finish succeeds and is
 * cancelled on any failure. Progress is reported every thousand rows and once more at the end, and
 * a false answer stops the export as cancelled. writeBytes is the shared loop that pushes a byte
 * array onto a device until every byte is taken.
 */
#include "tablewriter.h"

#include "csvwriter.h"
#include "rtfwriter.h"
#include "spreadsheetwriter.h"

#include "platform/safefile.h"

#include <QDir>

namespace nm::platform {

namespace {
// With 2500 rows the callback hears 1000 and 2000 inside the loop, then 2500 after finish.
constexpr qsizetype kProgressEvery = 1000;
}

std::unique_ptr<TableWriter> makeTableWriter(ExportKind kind, QIODevice* device, int codePage) {
    switch (kind) {
    case ExportKind::Csv:
        return std::make_unique<CsvWriter>(device);
    case ExportKind::Rtf:
        return std::make_unique<RtfWriter>(device, codePage);
    case ExportKind::Excel:
        return std::make_unique<SpreadsheetWriter>(device);
    // Print has no file writer, so the caller gets null; exportToFile refuses Print before it
    // calls here.
    case ExportKind::Print:
        break;
    }
    return nullptr;
}

ExportResult writeBytes(QIODevice* device, const QByteArray& bytes) {
    if (!device || !device->isWritable())
        return ExportResult::failure(ExportError::CannotWrite,
                                     QStringLiteral("The report file is not open for writing."));
    // QIODevice::write may take fewer bytes than offered, so each pass resumes at done. A zero or
    // negative count ends the loop as a failure rather than spinning on a device that accepts
    // nothing.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 n = device->write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return ExportResult::failure(
                ExportError::CannotWrite,
                QStringLiteral("The report file could not be written: %1").arg(device->errorString()));
        done += qsizetype(n);
    }
    return ExportResult::success();
}

ExportResult writeTable(TableWriter& writer, const ExportTable& table, const RowSource& rows,
                        const ExportProgress& progress) {
    // Checked before begin, so a table without columns writes nothing at all.
    if (table.columns.isEmpty())
        return ExportResult::failure(ExportError::BadTable, QStringLiteral("The report has no columns."));
    // The count is taken once and handed to begin, so a writer can refuse a table too long for its
    // format before any byte is written.
    const qsizetype total = rows.rowCount();
    if (ExportResult r = writer.begin(table, total); !r)
        return r;
    for (qsizetype i = 0; i < total; ++i) {
        if (ExportResult r = writer.writeRow(rows.row(i)); !r)
            return r;
        // The check comes after the row is written: a cancel at 3000 leaves 3000 rows on the
        // device, but the result is a failure and exportToFile discards the file.
        if (progress && (i + 1) % kProgressEvery == 0 && !progress(i + 1, total))
            return ExportResult::failure(ExportError::Cancelled, QStringLiteral("The report was cancelled."));
    }
    if (ExportResult r = writer.finish(); !r)
        return r;
    // The answer to this last call is ignored, because the document is already complete.
    if (progress)
        progress(total, total);
    return ExportResult::success();
}

ExportResult exportToFile(ExportKind kind, const ExportTable& table, const RowSource& rows,
                          const QString& path, const ExportProgress& progress, int codePage) {
    if (kind == ExportKind::Print)
        return ExportResult::failure(ExportError::BadTable,
                                     QStringLiteral("A printed report is not a file."));
    const QString shown = QDir::toNativeSeparators(path);
    SafeFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return ExportResult::failure(
            ExportError::CannotWrite,
            QStringLiteral("The report file %1 could not be created: %2").arg(shown, file.errorString()));
    // Print was refused above, and each other kind in makeTableWriter's switch yields a writer.
    std::unique_ptr<TableWriter> writer = makeTableWriter(kind, &file, codePage);
    ExportResult r = writeTable(*writer, table, rows, progress);
    if (!r) {
        // When the device itself failed, its error text replaces the writer's message, which may
        // only describe the short write.
        if (file.failed())
            r = ExportResult::failure(
                ExportError::CannotWrite,
                QStringLiteral("The report file %1 could not be written: %2").arg(shown, file.errorString()));
        // Drops the partial document, leaving any earlier file at the path as it was.
        file.cancel();
        return r;
    }
    // Committing is the step that makes the file appear or replace the old one, so its failure is
    // still an export failure.
    if (!file.commit())
        return ExportResult::failure(
            ExportError::CannotWrite,
            QStringLiteral("The report file %1 could not be written: %2").arg(shown, file.errorString()));
    return ExportResult::success();
}

} // namespace nm::platform
