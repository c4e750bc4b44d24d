/*
 * Exports the food list as it stands. FoodExport::of finds or creates one FoodExport per window,
 * kept as a named direct child. showMenu pops up the entries of foodExportChoices, and a chosen
 * entry calls run, which builds one platform::ExportJob from the free helpers for options,
 * columns, rows and titles. m_menu and m_job are guarded pointers, and while either is live, no
 * second menu or job starts. The job's completion callback clears m_job, moves the list to its
 * first row and emits finished.
 */
#include "foodexport.h"

#include "browsefood.h"
#include "foodlistrows.h"

#include "platform/export/exportsettings.h"
#include "platform/listmodel.h"
#include "platform/listwindow.h"
#include "platform/services.h"
#include "platform/updateform.h"

#include <QCursor>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace nm::foods {

using platform::ExportColumn;
using platform::ExportKind;
using platform::ExportOptions;
using platform::ExportResult;

namespace {

// The settings adapter lives as long as the job that uses it, whatever goes first when the window closes.
class JobSettings : public QObject {
public:
    // Wraps the settings adapter in a QObject so its lifetime follows Qt parenting; run hands the
    // job a pointer to adapter, so the adapter must outlive the job.
    JobSettings(platform::SettingsService& settings, QObject* parent) : QObject(parent), adapter(settings) {}
    platform::SettingsServiceExportSettings adapter;
};

} // namespace

// A function-local static built on first call, so the returned reference stays valid for the
// program's life; run stores its address in the job's services.
const platform::ExportTexts& standardExportTexts() {
    static const platform::ExportTexts texts;
    return texts;
}

// A fixed A4 page of 210 by 297 with 10 on every margin and the gutter; fileName is cleared so no
// file is preset.
ExportOptions foodExportOptions() {
    ExportOptions o;
    o.paperType = QStringLiteral("A4");
    o.width = 210;
    o.height = 297;
    o.portrait = 0;
    o.mLeft = o.mRight = o.mTop = o.mBottom = 10;
    o.gutter = 10;
    o.pageNo = 1;
    o.fileName.clear();
    o.procName = QStringLiteral("BrowseFood:VOX6");
    o.showDoc = 0;
    return o;
}

QString foodExportTitle() {
    return QStringLiteral("Nutrimap food list");
}

// The vector order is the menu order in showMenu.
const QVector<ExportChoice>& foodExportChoices() {
    static const QVector<ExportChoice> choices = {
        {QStringLiteral("Standard"), ExportKind::Print},
        {QStringLiteral("RTF Document"), ExportKind::Rtf},
        {QStringLiteral("Excel Document"), ExportKind::Excel},
        {QStringLiteral("CSV file"), ExportKind::Csv},
    };
    return choices;
}

// Width is the list's dialog-unit width divided by four, never below 1: a column 130 units wide
// gives 32 characters (integer division), one 3 units wide gives 1 rather than 0.
QVector<ExportColumn> foodExportColumns(const platform::ListModel& model) {
    QVector<ExportColumn> out;
    for (const platform::ListColumn& c : model.columns())
        // A character is about four dialog units wide, so the columns keep the list's proportions.
        out.append({c.header, std::max(c.widthDu / 4, 1), Qt::AlignCenter});
    return out;
}

// When the model's row store is not a FoodListRows, the export gets an empty row source and runs
// with no rows instead of failing.
std::unique_ptr<platform::RowSource> foodExportRows(const platform::ListModel& model) {
    const auto* rows = dynamic_cast<const FoodListRows*>(model.rowStore());
    if (!rows)
        return std::make_unique<platform::VectorRowSource>(QVector<QStringList>());
    return std::make_unique<FoodRowSource>(rows->rows(), model.shownPlaces(), model.narrowed());
}

// Parenting to the window deletes this object with it; the object name is what of() looks for.
FoodExport::FoodExport(BrowseFood& window) : QObject(&window), m_window(window) {
    setObjectName(QStringLiteral("FoodExport"));
}

FoodExport::~FoodExport() = default;

// Searches only direct children by name, so every call for one window returns the same object
// after the first creates it.
FoodExport& FoodExport::of(BrowseFood& window) {
    if (auto* existing =
            window.findChild<FoodExport*>(QStringLiteral("FoodExport"), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new FoodExport(window);
}

QPushButton* FoodExport::exportButton() const {
    // May return null; showMenu then keeps the pointer position.
    return m_window.findChild<QPushButton*>(QStringLiteral("EXPORT"));
}

void FoodExport::showMenu() {
    if (m_job || m_menu)
        return; // one export at a time per list
    auto* menu = new QMenu(&m_window);
    menu->setObjectName(QStringLiteral("ExportMenu"));
    for (const ExportChoice& choice : foodExportChoices()) {
        QAction* action = menu->addAction(choice.text);
        const ExportKind kind = choice.kind;
        // kind is captured by value per entry; with this as the connection context, the lambda
        // does not run once this object is gone.
        connect(action, &QAction::triggered, this, [this, kind] { run(kind); });
    }
    // The menu closes before a chosen entry triggers, so it may only go once control is back here.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    m_menu = menu;

    // Example: with the button pressed by keyboard and the pointer elsewhere, the menu opens at
    // the button's bottom-left corner.
    QPoint at = QCursor::pos();
    if (QPushButton* button = exportButton()) {
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!onScreen.contains(at)) // pressed from the keyboard
            at = button->mapToGlobal(QPoint(0, button->height()));
    }
    menu->popup(at);
}

void FoodExport::run(ExportKind kind) {
    // m_job is a QPointer, so it also turns null when the job object is destroyed, not only when
    // the callback clears it.
    if (m_job)
        return;
    platform::Services& services = m_window.services();
    platform::ExportServices jobServices;
    // Services may leave exportTexts unset; the built-in texts are used then.
    jobServices.texts = services.exportTexts ? services.exportTexts : &standardExportTexts();
    jobServices.messages = services.messages;
    jobServices.printer = services.printer;

    // The adapter is parented to the window at first because the job does not exist yet, then
    // reparented to the job so it is deleted with it.
    JobSettings* settings = services.settings ? new JobSettings(*services.settings, &m_window) : nullptr;
    if (settings)
        jobServices.settings = &settings->adapter;
    auto* job = new platform::ExportJob(kind, jobServices, &m_window);
    if (settings)
        settings->setParent(job);
    m_job = job;

    platform::ListControl& list = m_window.list();
    job->setOptions(foodExportOptions());
    // The rows as the list holds them now; a later reload of the list does not change this export.
    job->setRows(foodExportRows(list.model()));
    job->setName(BrowseFood::procedure());
    for (const ExportColumn& column : foodExportColumns(list.model()))
        job->addColumn(column);
    job->addTitle(foodExportTitle());
    job->addTitle(m_window.filterDescription());
    job->setPrintFont(m_window.font());

    // The job may finish after this object is gone; the guarded pointer makes the callback do
    // nothing then.
    QPointer<FoodExport> self(this);
    job->run([self](const ExportResult& result) {
        if (!self)
            return;
        self->m_job = nullptr; // the job deletes itself later; the next press may start another
        // An empty list gets no current row.
        if (self->m_window.list().rowCount() > 0)
            self->m_window.list().setCurrentRow(0);
        emit self->finished(result);
    });
}

void exportFoodList(BrowseFood& window) {
    FoodExport::of(window).showMenu();
}

} // namespace nm::foods
