#pragma once
// HouseholdMeals: every recipe with one column per household member, showing that member's rating of
// the recipe (the worst rating any of its ingredients' foods has now for the member's blood type),
// coloured as the food list colours its rating cells. For Avoid and Neutral the cell's tip and the
// detail pane name the ingredients that decide it. A switch keeps only the recipes no member must
// avoid. Recipes whose ingredient lines keep ratings their foods no longer have are marked "ratings out
// of date", and "Update from Foods" brings the highlighted one up to date. "Foods for the Table" opens a
// food list of the foods that are a Benefit or Neutral for every member's blood type.

#include "householddata.h"
#include "verdicts.h"

#include "foods/foodlistrows.h"
#include "platform/export/exportjob.h"
#include "platform/export/exporttypes.h"
#include "platform/listwindow.h"

#include <array>
#include <memory>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace nm::foods {
class BrowseFood;
struct FilterBoxes;
} // namespace nm::foods

namespace nm::household {

class MealRows;

class HouseholdMeals : public platform::ListWindow {
    Q_OBJECT
public:
    HouseholdMeals(platform::Services& services, std::unique_ptr<platform::Session> session,
                   QWidget* parent = nullptr);
    ~HouseholdMeals() override;

    static QString procedure() { return QStringLiteral("HouseholdMeals"); }

    QTableView* listView() const { return m_list; }
    QCheckBox* noAvoidSwitch() const { return m_noAvoid; }
    QLabel* countLabel() const { return m_count; }
    QPlainTextEdit* detailPane() const { return m_detail; }
    QPushButton* updateButton() const { return m_update; }
    QPushButton* foodsButton() const { return m_foods; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* closeButton() const { return m_close; }

    const QVector<Member>& members() const { return m_members; }
    // The list's column of a member, by position among the members; the name column is 0.
    static int memberColumn(int member) { return member + 1; }
    int staleColumn() const { return int(m_members.size()) + 1; }

    // Reads the members, every recipe's verdict and the recipes again, keeping the highlighted recipe.
    // The verdicts of the recipes in sight are read first; the rest come in on the side.
    void reload();
    // Whether every recipe's verdict is in.
    bool verdictsComplete() const { return m_complete; }
    // "Update from Foods" on the highlighted recipe.
    void updateFromFoods();
    // "Foods for the Table": a new food list, filtered to Benefit and Neutral for every member's blood
    // type joined with AND, opened beside this window.
    foods::BrowseFood* openFoodsForTable();
    // The food list filter "Foods for the Table" sets.
    static foods::FilterBoxes tableFilter(const QVector<Member>& members);

    // The second title line of a print or export: the members and the switch.
    QString exportSubtitle() const;
    // The rows as the list holds them, for print and export: each recipe's name as stored, then the cells.
    QVector<QStringList> exportRows();
    QVector<platform::ExportColumn> exportColumns();
    // "Print or Export List": the pop-up menu of the four outputs; run() makes one of them.
    void showExportMenu();
    void runExport(platform::ExportKind kind);
    QMenu* exportMenu() const { return m_exportMenu; }
    platform::ExportJob* exportJob() const { return m_job; }

signals:
    void exportFinished(const nm::platform::ExportResult& result);

protected:
    void userReturned() override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void setUpColumns();
    bool keeps(qint32 recipe) const;
    QVariant cellData(qint32 recipe, int column, int role) const;
    QString tipFor(int row, int column);
    const RecipeExplanation* explanationOf(int row);
    void showDetail(int row);
    void refreshList();
    void startReading(bool foodsOpenedLater = false);
    // Waits for every verdict, when they are not all in yet.
    void completeVerdicts();
    void coverShownRecipes();
    const RecipeVerdict* verdictOf(qint32 recipe) const;
    std::array<qint64, 4> changeCounts();
    void updateFoodsButton();

    QCheckBox* m_noAvoid = nullptr;
    QLabel* m_count = nullptr;
    QTableView* m_list = nullptr;
    QGroupBox* m_detailGroup = nullptr;
    QPlainTextEdit* m_detail = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_foods = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_close = nullptr;

    QVector<Member> m_members;
    // Declared before the reader, which may still be filling them in while it goes.
    RecipeRatings m_ratings;
    std::unique_ptr<VerdictReader> m_reader;
    MealRows* m_rows = nullptr;  // the list's, kept by its model
    bool m_linesWritten = false; // by this window's own "Update from Foods"
    VerdictTable m_verdicts;     // every recipe's, once complete
    bool m_complete = true;
    quint64 m_runs = 0; // reads started
    // Until then, the verdicts of the recipes in sight, read first, and whether a cell was drawn without.
    QHash<qint32, RecipeVerdict> m_first;
    mutable bool m_askedBeyond = false;
    foods::RatingLooks m_looks; // how a member's cell looks, by blood-type column and rating code
    QHash<qint32, RecipeExplanation> m_explanations; // read when first wanted, until the next reload
    std::array<qint64, 4> m_seen{};                  // change counts of the tables read
    qint64 m_linesSeenAtStart = -1;                  // RecepieIng's, when the lines' read under way started
    QPointer<QMenu> m_exportMenu;
    QPointer<platform::ExportJob> m_job;
};

// For the main frame: the window on a session of its own, which it owns and ends when it closes.
QWidget* createHouseholdMeals(platform::Services& services, std::unique_ptr<platform::Session> session);

} // namespace nm::household
