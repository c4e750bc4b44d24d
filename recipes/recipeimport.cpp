/*
 * A window that holds an import plan and lets the user decide, for each unmatched ingredient name,
 * whether to add it as a new food. Each model row is one entry of m_plan.unmatched, with its check
 * box in the first column. Ticking a box rewrites that row's outcome text. importNow turns the
 * ticks into choices, applies the plan through the session's store, reports the result and closes
 * the window once the recipes are stored.
 */
#include "recipeimport.h"

#include "platform/counted.h"
#include "platform/dialogunits.h"
#include "platform/focushighlight.h"
#include "platform/helpviewer.h"
#include "platform/messages.h"
#include "platform/settings.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace nm::recipes {

namespace {

// Column order of the model; FoodColumn holds the check box that decides the choice.
enum Column { FoodColumn, LinesColumn, OutcomeColumn };

// The text in the "On import" column, which follows the row's check box.
QString outcomeText(bool add) {
    return add ? QStringLiteral("Added as a new food") : QStringLiteral("Kept without a food");
}

} // namespace

RecipeImport::RecipeImport(platform::Services& services, std::unique_ptr<platform::Session> session,
                           exchange::ImportPlan plan, QString fileName, QWidget* parent)
    : QWidget(parent), m_services(services), m_session(std::move(session)), m_plan(std::move(plan)),
      m_fileName(std::move(fileName)) {
    setObjectName(procedureName());
    setWindowTitle(QStringLiteral("Import Recipes"));
    setFont(platform::windowFont());
    const platform::DialogUnits du(font());
    // Registered here and unregistered in the destructor, so the procedure is listed for exactly
    // as long as the window exists.
    if (m_services.messages)
        m_services.messages->registerProcedure(procedureName());

    auto* summary = new QLabel(
        QStringLiteral(
            "%1 from %2. These ingredients name no food of yours: tick those to add as new "
            "foods; the others are kept as lines without a food, with the name in the line's notes.")
            .arg(platform::counted(m_plan.recipes.size(), "recipe", "recipes"))
            .arg(QFileInfo(m_fileName).fileName()),
        this);
    summary->setObjectName(QStringLiteral("SUMMARY"));
    summary->setWordWrap(true);

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("Ingredient"), QStringLiteral("Lines"), QStringLiteral("On import")});
    // Every name starts ticked, so by default each unmatched ingredient is added as a new food.
    for (const exchange::Unmatched& u : m_plan.unmatched) {
        auto* name = new QStandardItem(u.food);
        name->setCheckable(true);
        name->setCheckState(Qt::Checked);
        name->setEditable(false);
        auto* lines = new QStandardItem(QString::number(u.lines));
        lines->setEditable(false);
        auto* outcome = new QStandardItem(outcomeText(true));
        outcome->setEditable(false);
        m_model->appendRow({name, lines, outcome});
    }
    // Only check-box changes in the first column count. The outcome text set by showWhatHappens
    // also emits itemChanged, but its column is skipped, so there is no loop.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem* item) {
        if (item->column() == FoodColumn)
            showWhatHappens(item->row());
    });
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("UNMATCHED"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(du.y(11));
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(FoodColumn, du.x(170));
    m_table->setColumnWidth(LinesColumn, du.x(28));

    auto* addAll = new QPushButton(QStringLiteral("Add &All"), this);
    addAll->setObjectName(QStringLiteral("ADDALL"));
    auto* keepAll = new QPushButton(QStringLiteral("&Keep All"), this);
    keepAll->setObjectName(QStringLiteral("KEEPALL"));
    auto* import = new QPushButton(QStringLiteral("&Import"), this);
    import->setObjectName(QStringLiteral("IMPORT"));
    import->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    connect(addAll, &QPushButton::clicked, this, [this] { setAll(exchange::Choice::AddFood); });
    connect(keepAll, &QPushButton::clicked, this, [this] { setAll(exchange::Choice::KeepWithoutFood); });
    connect(import, &QPushButton::clicked, this, [this] { importNow(); });
    connect(cancel, &QPushButton::clicked, this,
            [this] { (parentWidget() ? parentWidget() : this)->close(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addAll);
    buttons->addWidget(keepAll);
    buttons->addStretch();
    buttons->addWidget(import);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
}

QSize RecipeImport::sizeHint() const {
    return platform::DialogUnits(font()).size(340, 180);
}

void RecipeImport::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Placement, focus highlighting and the help link are set up on the first show only; later
    // shows return here.
    if (m_opened)
        return;
    m_opened = true;
    // The subwindow frame is sized to its own size hint before any saved placement is restored.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->resize(sub->sizeHint());
    // Placed and helped as every list window is.
    if (m_services.settings)
        m_services.settings->restoreWindow(*this, procedureName(), true);
    new platform::FocusHighlight(*this);
    new platform::HelpLink(*this, m_services.help, helpTopic());
    m_table->setFocus(Qt::OtherFocusReason);
}

void RecipeImport::closeEvent(QCloseEvent* event) {
    // The placement is saved only for a window that was shown and not yet closed, so a repeated
    // close does not save it twice.
    if (!m_closed && m_opened && m_services.settings)
        m_services.settings->saveWindow(*this, procedureName(), true);
    m_closed = true;
    event->accept();
}

RecipeImport::~RecipeImport() {
    if (m_services.messages)
        m_services.messages->unregisterProcedure(procedureName());
}

void RecipeImport::showWhatHappens(int row) {
    // Called for the changed row only; the outcome follows that row's check state.
    const bool add = m_model->item(row, FoodColumn)->checkState() == Qt::Checked;
    m_model->item(row, OutcomeColumn)->setText(outcomeText(add));
}

QList<exchange::Choice> RecipeImport::choices() const {
    QList<exchange::Choice> out;
    // Rows were appended in m_plan.unmatched order, so entry i of the result answers unmatched
    // name i.
    for (int row = 0; row < m_model->rowCount(); ++row)
        out << (m_model->item(row, FoodColumn)->checkState() == Qt::Checked
                    ? exchange::Choice::AddFood
                    : exchange::Choice::KeepWithoutFood);
    return out;
}

void RecipeImport::setAll(exchange::Choice choice) {
    // Setting each check state emits itemChanged, so every row's outcome text is updated too.
    for (int row = 0; row < m_model->rowCount(); ++row)
        m_model->item(row, FoodColumn)
            ->setCheckState(choice == exchange::Choice::AddFood ? Qt::Checked : Qt::Unchecked);
}

bool RecipeImport::importNow() {
    const QList<exchange::Choice> chosen = choices();
    int stored = 0;
    // stored receives the number of recipes stored. On failure the window stays open, so the user
    // can change the choices and try again.
    const store::Result r = exchange::applyImport(m_session->store(), m_plan, chosen, &stored);
    if (!r.ok()) {
        m_services.messages->notice(QStringLiteral("Recipes Not Imported"),
                                    QStringLiteral("Nothing was imported: %1").arg(r.text));
        return false;
    }
    // The count of new foods comes from the choices made, not from anything the store reports
    // back.
    const auto added = std::count(chosen.begin(), chosen.end(), exchange::Choice::AddFood);
    m_services.messages->notice(QStringLiteral("Recipes Imported"),
                                QStringLiteral("%1 imported; %2 added.")
                                    .arg(platform::countedWas(stored, "recipe", "recipes"))
                                    .arg(platform::countedWas(added, "new food", "new foods")));
    emit imported(stored);
    (parentWidget() ? parentWidget() : this)->close();
    return true;
}

// Made without a parent; the caller places the window and owns it.
QWidget* createRecipeImport(platform::Services& services, std::unique_ptr<platform::Session> session,
                            exchange::ImportPlan plan, QString fileName) {
    return new RecipeImport(services, std::move(session), std::move(plan), std::move(fileName));
}

} // namespace nm::recipes
