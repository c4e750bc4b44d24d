/*
 * Runs one export to a file or to the printer as an object owned by the caller's window that
 * deletes itself when done. The caller sets the name, columns, titles, rows and options, then
 * calls run. run loads the remembered choices and either shows the setup dialog or goes straight
 * on to choicesMade, which checks the table and file name and saves the choices. From there,
 * startFile writes rows in timed slices through a TableWriter into a SafeFile that is committed at
 * the end, or startPrint sets up a printer and a preview that paints on request. Every path ends
 * in finish, which acts only once, reports, calls the callback and schedules deletion.
 */
#include "exportjob.h"

#include "exportsetupdialog.h"
#include "platform/messages.h"
#include "platform/safefile.h"
#include "printlayout.h"
#include "tablewriter.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace nm::platform {

namespace {

// Each timer tick writes rows for at most this long and then lets the event loop run.
constexpr int kSliceMilliseconds = 30; // keeps the windows answering while a long list is written

const QString kFileKey = QStringLiteral("File");
const QString kPortraitKey = QStringLiteral("Portrait");
const QString kOpenKey = QStringLiteral("ShowDoc");

bool openWithDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

ExportJob::ExportJob(ExportKind kind, ExportServices services, QWidget* window)
    : QObject(window), m_kind(kind), m_services(std::move(services)), m_window(window) {
    // Without texts from the caller, the defaults are used.
    m_texts = m_services.texts ? *m_services.texts : ExportTexts();
    if (!m_services.openDocument)
        m_services.openDocument = openWithDesktop;
    // An empty row source by default, so m_rows is never null even when setRows is not called.
    m_rows = std::make_unique<VectorRowSource>(QVector<QStringList>());
}

ExportJob::~ExportJob() {
    // Without a commit the temporary file is removed: a job cut short leaves nothing behind.
    m_writer.reset();
    // The writer was made over this file's device, so it was dropped first.
    m_file.reset();
    // These windows are parented to the caller's window, not to this job, so they are not deleted
    // along with the job.
    if (m_progress)
        m_progress->deleteLater();
    if (m_setup)
        m_setup->deleteLater();
    if (m_preview)
        m_preview->deleteLater();
}

void ExportJob::setOptions(const ExportOptions& options) {
    m_table.options = options;
}

void ExportJob::setRows(std::unique_ptr<RowSource> rows) {
    // A null source is ignored, and the previous source stays.
    if (rows)
        m_rows = std::move(rows);
}

void ExportJob::setName(const QString& name) {
    m_table.name = name;
}

void ExportJob::addColumn(const ExportColumn& column) {
    m_table.columns << column;
}

void ExportJob::addTitle(const QString& title) {
    m_table.titles << title;
}

void ExportJob::setPrintFont(const QFont& font) {
    m_printFont = font;
}

QString ExportJob::settingsSection() const {
    // The procedure name, when set, is the settings section. Otherwise the table name is used, and
    // with neither, nothing is loaded or saved.
    return m_table.options.procName.isEmpty() ? m_table.name : m_table.options.procName;
}

void ExportJob::loadChoices() {
    ExportOptions& o = m_table.options;
    const QString section = settingsSection();
    QString remembered;
    if (m_services.settings && !section.isEmpty()) {
        ExportSettings& s = *m_services.settings;
        // The key ends in the kind's code, so each export kind remembers its own file.
        remembered = s.value(section, kFileKey + exportKindCode(m_kind), {}).toString();
        // Any stored nonzero value reads as 1.
        o.portrait = s.value(section, kPortraitKey, int(o.portrait)).toInt() != 0 ? 1 : 0;
        o.showDoc = s.value(section, kOpenKey, int(o.showDoc)).toInt() != 0 ? 1 : 0;
    }
    if (m_kind == ExportKind::Print)
        return;
    // A file name in the options beats the remembered one. With neither, the default is the
    // table's name, or "Report", plus the kind's suffix, in the current folder.
    m_fileName = !o.fileName.isEmpty() ? o.fileName : remembered;
    if (m_fileName.isEmpty()) {
        const QString base = m_table.name.isEmpty() ? QStringLiteral("Report") : m_table.name;
        m_fileName = QDir::current().absoluteFilePath(base + u'.' + exportFileSuffix(m_kind));
    }
}

void ExportJob::saveChoices() {
    const QString section = settingsSection();
    if (!m_services.settings || section.isEmpty())
        return;
    ExportSettings& s = *m_services.settings;
    // Orientation is not saved for CSV.
    if (m_kind != ExportKind::Csv)
        s.setValue(section, kPortraitKey, int(m_table.options.portrait));
    // The file name is remembered only once the file was written (finish): a path that failed is not
    // proposed again.
    if (m_kind != ExportKind::Print)
        s.setValue(section, kOpenKey, int(m_table.options.showDoc));
}

void ExportJob::rememberFile() {
    const QString section = settingsSection();
    if (m_services.settings && !section.isEmpty() && m_kind != ExportKind::Print && !m_fileName.isEmpty())
        m_services.settings->setValue(section, kFileKey + exportKindCode(m_kind), m_fileName);
}

void ExportJob::run(Finished finished) {
    m_finished = std::move(finished);
    loadChoices();
    if (!m_showSetup) {
        // Deferred to the event loop, so run always returns before choicesMade starts, as it does
        // when the dialog is shown.
        QTimer::singleShot(0, this, &ExportJob::choicesMade);
        return;
    }
    m_setup = new ExportSetupDialog(m_kind, m_texts, m_window);
    // m_setup is still handed to deleteLater in the destructor.
    m_setup->setAttribute(Qt::WA_DeleteOnClose);
    m_setup->setFileName(m_fileName);
    m_setup->setPortrait(m_table.options.portrait != 0);
    m_setup->setOpenAfter(m_table.options.showDoc != 0);
    // The dialog's values replace the loaded ones only when it is accepted.
    connect(m_setup, &QDialog::accepted, this, [this] {
        m_fileName = m_setup->fileName();
        m_table.options.portrait = m_setup->portrait() ? 1 : 0;
        m_table.options.showDoc = m_setup->openAfter() ? 1 : 0;
        // Let the dialog go before the work starts, so the progress window is the only one up.
        QTimer::singleShot(0, this, &ExportJob::choicesMade);
    });
    // A rejected dialog finishes as chosen by the user, so finish shows no message.
    connect(m_setup, &QDialog::rejected, this, [this] {
        finish(ExportResult::failure(ExportError::Cancelled, QStringLiteral("The report was cancelled.")),
               true);
    });
    m_setup->open();
}

void ExportJob::choicesMade() {
    if (m_table.columns.isEmpty()) {
        finish(ExportResult::failure(ExportError::BadTable, QStringLiteral("The report has no columns.")));
        return;
    }
    if (m_kind != ExportKind::Print) {
        if (m_fileName.isEmpty()) {
            finish(
                ExportResult::failure(ExportError::CannotWrite, QStringLiteral("No report file was given.")));
            return;
        }
        QFileInfo info(m_fileName);
        // A name without a suffix gets the kind's suffix, so "list" becomes "list." followed by
        // that suffix.
        if (info.suffix().isEmpty())
            info.setFile(m_fileName + u'.' + exportFileSuffix(m_kind));
        // Made absolute against the current folder, so the saved and shown path does not depend on
        // a later change of folder.
        m_fileName = info.absoluteFilePath();
    }
    // Orientation and the open-after choice are saved even if the write later fails. The file name
    // is saved only by rememberFile after success.
    saveChoices();
    if (m_kind == ExportKind::Print)
        startPrint();
    else
        startFile();
}

void ExportJob::startFile() {
    const QString shown = QDir::toNativeSeparators(m_fileName);
    // A folder is rejected here with its own message, before the file is opened.
    if (QFileInfo(m_fileName).isDir()) {
        finish(ExportResult::failure(
            ExportError::CannotWrite,
            QStringLiteral("The report file %1 could not be created: it is a folder.").arg(shown)));
        return;
    }
    m_file = std::make_unique<SafeFile>(m_fileName);
    if (!m_file->open(QIODevice::WriteOnly)) {
        // The reason is read before the file object is reset.
        const QString why = m_file->errorString();
        m_file.reset();
        finish(ExportResult::failure(
            ExportError::CannotWrite,
            QStringLiteral("The report file %1 could not be created: %2").arg(shown, why)));
        return;
    }
    m_writer = makeTableWriter(m_kind, m_file.get(), m_texts.codePage);
    // The writer is given the file's device and the row count. If begin fails, the job finishes
    // before any progress window exists.
    if (ExportResult r = m_writer->begin(m_table, m_rows->rowCount()); !r) {
        finish(r);
        return;
    }
    m_progress = new ExportProgressWindow(m_texts, m_rows->rowCount(), m_window);
    // Modal to the caller's window when there is one, otherwise to the whole application.
    m_progress->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
    // Cancelling only sets a flag. The next slice sees it, so a slice already running finishes its
    // rows first.
    connect(m_progress, &ExportProgressWindow::cancelRequested, this, [this] { m_cancelRequested = true; });
    m_progress->show();
    m_next = 0;
    m_slices = new QTimer(this);
    // An interval of 0 fires again as soon as pending events are handled, so slices follow one
    // another without waiting.
    m_slices->setInterval(0);
    connect(m_slices, &QTimer::timeout, this, &ExportJob::writeSlice);
    m_slices->start();
}

void ExportJob::writeSlice() {
    // The cancel check comes before any row is written in this slice.
    if (m_cancelRequested) {
        m_slices->stop();
        finish(ExportResult::failure(ExportError::Cancelled, QStringLiteral("The report was cancelled.")),
               true);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const qsizetype total = m_rows->rowCount();
    // The clock has just started, so each slice writes at least one row while rows remain. m_next
    // keeps the place between slices.
    while (m_next < total && clock.elapsed() < kSliceMilliseconds) {
        // The first failed row stops the timer and ends the job, leaving the file uncommitted.
        if (ExportResult r = m_writer->writeRow(m_rows->row(m_next)); !r) {
            m_slices->stop();
            finish(r);
            return;
        }
        ++m_next;
    }
    if (m_progress)
        m_progress->setWritten(m_next);
    // Once every row is written, the timer stops and the file is completed.
    if (m_next >= total) {
        m_slices->stop();
        completeFile();
    }
}

void ExportJob::completeFile() {
    const QString shown = QDir::toNativeSeparators(m_fileName);
    // The writer finishes before the file is committed, so whatever finish writes is in the
    // committed file.
    if (ExportResult r = m_writer->finish(); !r) {
        finish(r);
        return;
    }
    // The writer is dropped before the commit, as it writes into the file.
    m_writer.reset();
    // If the commit fails, the reason is read before the file is reset, and the report names the
    // file.
    if (!m_file->commit()) {
        const QString why = m_file->errorString();
        m_file.reset();
        finish(ExportResult::failure(
            ExportError::CannotWrite,
            QStringLiteral("The report file %1 could not be written: %2").arg(shown, why)));
        return;
    }
    m_file.reset();
    if (m_progress)
        m_progress->showComplete();
    // After m_linger the finished window has been visible. If opening the document fails, only a
    // notice is shown, and the job still ends in success.
    QTimer::singleShot(m_linger, this, [this, shown] {
        if (m_table.options.showDoc != 0 && !m_services.openDocument(m_fileName) && m_services.messages)
            m_services.messages->notice(
                m_texts.windowText,
                QStringLiteral("The report file %1 was created but could not be opened.").arg(shown));
        finish(ExportResult::success());
    });
}

ExportResult ExportJob::printTo(QPrinter& printer) {
    // A new layout is built for each painting, over the same table, rows and font.
    PrintLayout layout(m_table, *m_rows, m_printFont);
    // Kept so that previewClosed can report the result of the painting that was printed.
    m_lastPrint = layout.paint(printer);
    return m_lastPrint;
}

void ExportJob::startPrint() {
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(m_table.name);
    // The report's own page set-up comes first, and failing it ends the job.
    if (!PrintLayout::setUpPage(*m_printer, m_table.options)) {
        finish(ExportResult::failure(ExportError::PrintFailed,
                                     QStringLiteral("The printer does not take the report's paper.")));
        return;
    }
    if (const QPrinter* chosen = m_services.printer) {
        // What the user chose in the printer set-up wins over the report's defaults; the report's
        // margins stay where the chosen paper allows them.
        m_printer->setPrinterName(chosen->printerName());
        m_printer->setOutputFormat(chosen->outputFormat());
        if (chosen->outputFormat() == QPrinter::PdfFormat)
            m_printer->setOutputFileName(chosen->outputFileName());
        QPageLayout layout = m_printer->pageLayout();
        layout.setPageSize(chosen->pageLayout().pageSize(), layout.margins());
        layout.setOrientation(chosen->pageLayout().orientation());
        // If the full layout with the report's margins is refused, size and orientation are set on
        // their own, and the printer keeps its margins.
        if (!m_printer->setPageLayout(layout)) {
            m_printer->setPageSize(chosen->pageLayout().pageSize());
            m_printer->setPageOrientation(chosen->pageLayout().orientation());
        }
    }
    // A page count of 0 means not one row fits, so the preview is not opened.
    if (PrintLayout(m_table, *m_rows, m_printFont).pageCount(*m_printer) == 0) {
        finish(ExportResult::failure(ExportError::BadTable,
                                     QStringLiteral("The page is too small to hold a row of the report.")));
        return;
    }
    m_preview = new QPrintPreviewDialog(m_printer.get(), m_window);
    m_preview->setObjectName(QStringLiteral("PrintPreview"));
    // Restores the preview window's saved geometry from its settings section.
    if (m_services.settings)
        m_services.settings->restoreWindow(*m_preview, m_services.previewSection);
    // The preview asks for painting whenever it redraws and when it prints, so printTo can run
    // many times.
    connect(m_preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        if (printer)
            printTo(*printer);
    });
    connect(m_preview, &QDialog::finished, this, &ExportJob::previewClosed);
    m_preview->open();
}

void ExportJob::previewClosed(int result) {
    // Saved here because finish schedules the job's deletion.
    if (m_services.settings && m_preview)
        m_services.settings->saveWindow(*m_preview, m_services.previewSection);
    // The preview accepts only after it printed; the last painting was then the printed copy.
    if (result == QDialog::Accepted)
        finish(m_lastPrint);
    else
        finish(ExportResult::failure(ExportError::Cancelled, QStringLiteral("The report was not printed.")),
               true);
}

void ExportJob::finish(const ExportResult& result, bool chosenByUser) {
    // Later calls do nothing. A job reaches finish only once, whichever of cancel, failure or
    // success gets there first.
    if (m_done)
        return;
    m_done = true;
    ExportResult shown = result;
    // A write that failed on the file itself is told with the file's name and the system's reason.
    if (!result.ok() && m_file && m_file->failed())
        shown = ExportResult::failure(ExportError::CannotWrite,
                                      QStringLiteral("The report file %1 could not be written: %2")
                                          .arg(QDir::toNativeSeparators(m_fileName), m_file->errorString()));
    m_writer.reset();
    m_file.reset(); // uncommitted: the temporary file goes, an older file stays as it was
    if (m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
    }
    // Only a successful export proposes its file name next time.
    if (shown.ok())
        rememberFile();
    // Failures the user chose, such as cancelling, show no notice. Other failures are told once
    // here, and the callback still gets them.
    if (!shown.ok() && !chosenByUser && m_services.messages)
        m_services.messages->notice(m_texts.windowText, shown.text);
    if (m_finished)
        m_finished(shown);
    // Deletion is deferred, so the job outlives the callback and any signal that led here.
    deleteLater();
}

} // namespace nm::platform
