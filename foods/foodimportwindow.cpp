/*
 * Runs the "Import Foods" preview window. Once the window is first shown, it reads the file
 * through planFoodImport and fills a table model that reads `m_plan` by reference, along with the
 * error list and the labels. Import then hands the same plan and the chosen policy to
 * applyFoodImport. Both calls get a progress callback that pumps events, so Cancel and closing the
 * window stay live; they set `m_cancelRequested`, which the callback passes back as false. The
 * flags `m_busy` and `m_planned` decide what is enabled. closeEvent refuses to close while work
 * runs and turns the attempt into a cancel.
 */
#include "foodimportwindow.h"

#include "platform/counted.h"
#include "platform/dialogunits.h"
#include "platform/formbuilder.h"
#include "platform/helpviewer.h"
#include "platform/messages.h"
#include "platform/settings.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

namespace nm::foods {

namespace {

// Gives the word shown in the Action column; a value outside the three cases gives an empty text.
QString actionText(ImportAction action) {
    switch (action) {
    case ImportAction::Add:
        return QStringLiteral("Add");
    case ImportAction::Update:
        return QStringLiteral("Update");
    case ImportAction::Skip:
        return QStringLiteral("Skip");
    }
    return {};
}

// The not-applicable code shows as "N/A", while every other code goes through ratingWord.
QString ratingText(std::uint8_t code) {
    return code == rating::NotApplicable ? QStringLiteral("N/A") : ratingWord(code);
}

} // namespace

// The rows the import reads, with what it does to each under the chosen policy.
class FoodImportWindow::RowsModel : public QAbstractTableModel {
public:
    // The order must match the headers in headerData; the first eight also match the widths set in
    // buildControls. ColumnCount is the number of columns.
    enum Column { Line, Action, Name, Group, A, B, AB, O, Notes, ColumnCount };

    // Keeps a reference to the window's `m_plan`, which the window replaces as a whole, so reset()
    // must follow every reassignment before a view reads rows again.
    RowsModel(const FoodImportPlan& plan, QObject* parent) : QAbstractTableModel(parent), m_plan(plan) {}

    // Nothing changes between the two calls: they only tell attached views to discard everything,
    // since the plan changed behind the model.
    void reset() {
        beginResetModel();
        endResetModel();
    }
    void setPolicy(SameName policy) {
        m_policy = policy;
        // Without rows, index(rowCount() - 1, Action) would ask for row -1, so the signal is sent
        // only when there is at least one row.
        if (rowCount() > 0)
            emit dataChanged(index(0, Action), index(rowCount() - 1, Action));
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_plan.rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }

    // Answers only the display role. The rating cells depend on the policy: for a row that
    // updates, a column the file lacks or a blank cell shows blank. For example, a file with no O
    // column that updates "Rice" leaves O blank, while the same row added shows its code's word or
    // N/A.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const FoodImportRow& row = m_plan.rows.at(index.row());
        const bool update = row.action(m_policy) == ImportAction::Update;
        const auto code = [&](BloodType t) {
            const auto i = std::size_t(nm::index(t));
            // An update keeps the rating a blank cell does not give: the cell stays blank here too.
            if (update && (!m_plan.columns.ratings[i] || !row.ratingGiven[i]))
                return QString();
            return ratingText(row.codes[i]);
        };
        switch (index.column()) {
        case Line:
            return row.line;
        case Action:
            return actionText(row.action(m_policy));
        case Name:
            return row.name;
        case Group:
            return row.group;
        case A:
            return code(BloodType::A);
        case B:
            return code(BloodType::B);
        case AB:
            return code(BloodType::AB);
        case O:
            return code(BloodType::O);
        case Notes:
            // One line of the notes; the whole of them is stored.
            return row.notes.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const QStringList headers = {
            QStringLiteral("Line"),  QStringLiteral("Action"), QStringLiteral("Name"),
            QStringLiteral("Group"), QStringLiteral("A"),      QStringLiteral("B"),
            QStringLiteral("AB"),    QStringLiteral("O"),      QStringLiteral("Notes")};
        // Any section outside the nine headers, and any other role or orientation, gives an empty
        // QVariant.
        return section >= 0 && section < headers.size() ? headers.at(section) : QVariant();
    }

private:
    const FoodImportPlan& m_plan;
    SameName m_policy = SameName::Update;
};

// Takes ownership of the session whose store is read and written. The file is not read here but
// after the window is first shown.
FoodImportWindow::FoodImportWindow(platform::Services& services, std::unique_ptr<platform::Session> session,
                                   QString path, QWidget* parent)
    : QWidget(parent), m_services(services), m_session(std::move(session)), m_path(std::move(path)) {
    setObjectName(procedure());
    setFont(platform::windowFont());
    buildControls();
    // F1 opens the page on importing and exporting foods.
    new platform::HelpLink(*this, m_services.help, helpTopic());
}

FoodImportWindow::~FoodImportWindow() {
    // closeEvent clears `m_registered` after unregistering, so this only unregisters a window
    // destroyed without a close having gone through.
    if (m_registered && m_services.messages)
        m_services.messages->unregisterProcedure(procedure());
}

// Places every control in dialog units of the window font. The model is created over the
// still-empty `m_plan`, so the table starts with no rows.
void FoodImportWindow::buildControls() {
    const platform::DialogUnits du(font());
    setWindowTitle(QStringLiteral("Import Foods - %1").arg(QFileInfo(m_path).fileName()));
    setMinimumSize(du.size(420, 302));
    resize(minimumSize());
    const platform::FormBuilder form(this, du);

    m_summary = form.make<QLabel>(QStringLiteral("SUMMARY"));
    m_summary->setText(QStringLiteral("Reading %1...").arg(QFileInfo(m_path).fileName()));
    form.place(m_summary, 8, 6, 404, 10);

    m_rows = form.make<QTableView>(QStringLiteral("ROWS"));
    m_model = new RowsModel(m_plan, this);
    m_rows->setModel(m_model);
    m_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->verticalHeader()->hide();
    m_rows->verticalHeader()->setDefaultSectionSize(du.y(9));
    m_rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_rows->horizontalHeader()->setStretchLastSection(true);
    // Widths for the first eight columns only; Notes, the last, takes the rest through
    // setStretchLastSection.
    const int widths[] = {22, 30, 110, 60, 34, 34, 34, 34};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_rows->setColumnWidth(c, du.x(widths[c]));
    form.place(m_rows, 8, 18, 404, 138);

    m_errorsLabel = form.label(QStringLiteral("ERRORSLABEL"), QStringLiteral("Rows not imported:"), 8, 162);
    m_errors = form.make<QListWidget>(QStringLiteral("ERRORS"));
    form.place(m_errors, 8, 172, 404, 50);
    m_unknown = form.make<QLabel>(QStringLiteral("UNKNOWNCOLUMNS"));
    form.place(m_unknown, 8, 226, 404, 10);
    m_newGroups = form.make<QLabel>(QStringLiteral("NEWGROUPS"));
    form.place(m_newGroups, 8, 237, 404, 10);

    QGroupBox* sameName =
        form.group(QStringLiteral("SAMENAME"), QStringLiteral("Foods already in the list"), 8, 248, 200, 28);
    m_update = form.make<QRadioButton>(QStringLiteral("SAMENAMEUPDATE"));
    m_update->setText(QStringLiteral("&Update them"));
    form.place(m_update, 16, 260, 80, 10);
    m_skip = form.make<QRadioButton>(QStringLiteral("SAMENAMESKIP"));
    m_skip->setText(QStringLiteral("&Keep them as they are"));
    form.place(m_skip, 100, 260, 100, 10);
    // Update is the default, matching the model's initial `m_policy`, so table and buttons agree
    // before any toggle.
    m_update->setChecked(true);
    // lower() puts the group box beneath its sibling widgets, so the radio buttons placed over its
    // area stay on top.
    sameName->lower();

    m_progress = form.make<QProgressBar>(QStringLiteral("PROGRESS"));
    // A range of 0 to 1000 gives tenths of a percent: progress(0.25) sets 250.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    form.place(m_progress, 216, 262, 196, 10);

    m_import = form.button(QStringLiteral("IMPORT"), QStringLiteral("&Import"), 8, 282);
    m_cancel = form.button(QStringLiteral("CANCEL"), QStringLiteral("Cancel"), 62, 282);
    m_import->setDefault(true);
    // Import stays disabled until setBusy, after planning, finds something to add or update.
    m_import->setEnabled(false);

    // Only Update's toggled signal is connected: the two buttons are exclusive, so choosing Keep
    // untoggles Update and fires this too.
    connect(m_update, &QRadioButton::toggled, this, [this] {
        m_model->setPolicy(policy());
        refreshSummary();
    });
    connect(m_import, &QPushButton::clicked, this, &FoodImportWindow::runImport);
    connect(m_cancel, &QPushButton::clicked, this, &FoodImportWindow::cancel);
}

SameName FoodImportWindow::policy() const {
    return m_skip->isChecked() ? SameName::Skip : SameName::Update;
}

QAbstractTableModel* FoodImportWindow::rowsModel() const {
    return m_model;
}

// Four counts under the given policy, each worded singular or plural by counted, joined by ", "
// and ended with a period. The skip count is nonzero only under SameName::Skip.
QString FoodImportWindow::summaryText(const FoodImportPlan& plan, SameName policy) {
    using platform::counted;
    QStringList parts;
    parts << counted(plan.count(ImportAction::Add, policy), "food to add", "foods to add")
          << counted(plan.count(ImportAction::Update, policy), "to update", "to update")
          << counted(plan.count(ImportAction::Skip, policy), "to keep as it is", "to keep as they are")
          << counted(plan.errors.size(), "row in error", "rows in error");
    return parts.join(QLatin1String(", ")) + QLatin1Char('.');
}

QString FoodImportWindow::doneText(const FoodImportResult& r) {
    QString text = QStringLiteral("Foods added: %1. Foods updated: %2. Foods kept as they were: %3.")
                       .arg(r.added)
                       .arg(r.updated)
                       .arg(r.skipped);
    // The groups are mentioned only when some were created. For example, 2 added, 1 updated, 0
    // kept and 1 group gives "... kept as they were: 0. New food groups: 1."
    if (r.groupsCreated > 0)
        text += QStringLiteral(" New food groups: %1.").arg(r.groupsCreated);
    return text;
}

void FoodImportWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs its work on the first show only, so hiding and showing the window again neither
    // re-registers it nor reads the file again.
    if (m_started)
        return;
    m_started = true;
    if (m_services.messages) {
        m_services.messages->registerProcedure(procedure());
        m_registered = true;
    }
    if (m_services.settings)
        m_services.settings->restoreWindow(*this, procedure());
    // Read once the window is up, so its progress bar shows while a long file is read.
    QTimer::singleShot(0, this, &FoodImportWindow::readFile);
}

bool FoodImportWindow::progress(double fraction) {
    // processEvents below lets a Cancel click or a close request run and set `m_cancelRequested`,
    // which is then returned as false to stop the work.
    m_progress->setValue(int(fraction * 1000));
    // Keeps the window painted and Cancel pressable while the work runs.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return !m_cancelRequested;
}

// Import needs an idle, planned window with at least one add or update under the current policy;
// with only skips and errors there is nothing to store. The radio buttons are frozen while busy so
// the policy cannot change mid-work.
void FoodImportWindow::setBusy(bool busy) {
    m_busy = busy;
    m_import->setEnabled(
        !busy && m_planned &&
        (m_plan.count(ImportAction::Add, policy()) > 0 || m_plan.count(ImportAction::Update, policy()) > 0));
    m_update->setEnabled(!busy);
    m_skip->setEnabled(!busy);
}

void FoodImportWindow::readFile() {
    m_cancelRequested = false;
    setBusy(true);
    m_plan = planFoodImport(m_session->store(), m_path, [this](double f) { return progress(f); });
    // A cancel is taken from the flag, not from the plan, so it closes the window without the
    // notice that a plain failure (unreadable file, no Name column) gets.
    const bool cancelled = m_cancelRequested;
    setBusy(false);
    m_progress->setValue(0);
    if (cancelled) {
        close();
        return;
    }
    if (!m_plan.ok()) {
        if (m_services.messages)
            m_services.messages->notice(messageTitle(), m_plan.failure);
        close();
        return;
    }
    showPlan();
}

void FoodImportWindow::showPlan() {
    // `m_plan` was just replaced, so the model must reset before anything reads rows. `m_planned`
    // is set before refreshSummary, which does nothing until it is set.
    m_model->reset();
    m_errors->clear();
    for (const FoodImportError& e : std::as_const(m_plan.errors))
        m_errors->addItem(QStringLiteral("Line %1: %2").arg(e.line).arg(e.reason));
    m_errors->setEnabled(!m_plan.errors.isEmpty());
    m_unknown->setText(
        m_plan.unknownColumns.isEmpty()
            ? QString()
            : QStringLiteral("Columns left out: %1").arg(m_plan.unknownColumns.join(QLatin1String(", "))));
    m_planned = true;
    refreshSummary();
    setBusy(false);
    if (m_model->rowCount() > 0)
        m_rows->selectRow(0);
}

// Recounts under the current policy: skipped rows create no groups, so the new-group line changes
// with the choice. setBusy(m_busy) then re-evaluates whether Import can be pressed.
void FoodImportWindow::refreshSummary() {
    if (!m_planned)
        return;
    m_summary->setText(summaryText(m_plan, policy()));
    const QStringList groups = m_plan.newGroups(policy());
    m_newGroups->setText(groups.isEmpty()
                             ? QString()
                             : QStringLiteral("New food groups: %1").arg(groups.join(QLatin1String(", "))));
    setBusy(m_busy);
}

void FoodImportWindow::runImport() {
    // Guards against re-entry, such as a second click delivered by processEvents during a running
    // import.
    if (m_busy || !m_planned)
        return;
    m_cancelRequested = false;
    setBusy(true);
    const FoodImportResult result =
        applyFoodImport(m_session->store(), m_plan, policy(), [this](double f) { return progress(f); });
    setBusy(false);
    m_progress->setValue(0);
    // A cancel leaves the window open with its plan, showing why nothing was stored, so the user
    // may import again or close.
    if (result.cancelled) {
        m_summary->setText(result.failure);
        return;
    }
    if (!result.ok) {
        if (m_services.messages)
            m_services.messages->notice(messageTitle(), result.failure);
        return;
    }
    // Set before close() so the finished signal reports true.
    m_imported = true;
    if (m_services.messages)
        m_services.messages->notice(messageTitle(), doneText(result));
    close();
}

void FoodImportWindow::cancel() {
    // While work runs, Cancel only asks it to stop; when idle, it closes the window.
    if (m_busy) {
        m_cancelRequested = true; // the running work stops at its next step and undoes what it did
        return;
    }
    close();
}

void FoodImportWindow::closeEvent(QCloseEvent* event) {
    // A close while busy, such as from the title bar, is refused and becomes a cancel. After a
    // cancelled read, readFile then closes the window itself.
    if (m_busy) {
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    // Geometry is saved only for a window that was shown, since it was restored on that first
    // show.
    if (m_started && m_services.settings)
        m_services.settings->saveWindow(*this, procedure());
    if (m_registered && m_services.messages) {
        m_services.messages->unregisterProcedure(procedure());
        m_registered = false;
    }
    event->accept();
    // Emitted after the close is accepted; `m_imported` tells whether anything was stored.
    emit finished(m_imported);
}

QWidget* createFoodImportWindow(platform::Services& services, std::unique_ptr<platform::Session> session,
                                const QString& path) {
    auto* window = new FoodImportWindow(services, std::move(session), path);
    // With no parent, deleting on close is what frees the window, its session and the model.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace nm::foods
