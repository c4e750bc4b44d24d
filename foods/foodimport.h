#pragma once
// Importing foods from a CSV file or an .xlsx workbook, and exporting every food to one. No widgets here:
// the preview window and the command-line tool both call these functions.
//
// The table: the first row that has a cell "Name" is the header (rows above it, such as the title lines
// of the food list's export, are passed over). Columns are found by their header, letter case and
// surrounding blanks ignored, in any order: Name, Group (or "Food Group"), A, B, AB, O, Notes. Other
// headed columns are listed in unknownColumns and ignored; columns without a header are ignored.
// Ratings are words (Benefit, Neutral, Avoid; blank or N/A for not rated) or their codes (4, 2, 1, 0).
//
// Each row becomes one of:
//  - an error, not imported, with its line and the reason: an empty name; a name, group or notes longer
//    than the field holds (nothing is cut); a rating that is neither a word nor a code; text that is
//    not UTF-8; a name that an earlier row of the same file already has (letter case ignored), since
//    one file cannot both add and change the same food;
//  - the update of the food of the same name (letter case ignored; of several, the first in name order)
//    or, when the user chose so, a row skipped;
//  - an added food.
// Rows whose cells are all blank are passed over without a word. On an update, a column the file does
// not have leaves that field of the food as it was; on an addition it leaves it blank or N/A.
// A food's group is the group of that name (letter case ignored; of several, the first in name order);
// a group that does not exist yet is created. The food keeps the group's ID and its name as the group
// spells it.
//
// Typical use:
//     FoodImportPlan plan = planFoodImport(store, path);
//     if (!plan.ok()) report(plan.failure);
//     FoodImportResult r = applyFoodImport(store, plan, SameName::Update, progress);

#include "store/datastore.h"
#include "store/ratings.h"

#include <functional>
#include <QString>
#include <QStringList>
#include <QVector>

namespace nm::foods {

// What to do with a row whose name is that of a food already stored.
enum class SameName { Update, Skip };

enum class ImportAction { Add, Update, Skip };

struct FoodImportRow {
    int line = 0; // the file's line (CSV) or worksheet row (XLSX) the row starts on
    QString name;
    QString group;      // as the file spells it; blank for none
    BloodCodes codes{}; // O, A, B, AB
    // Which cells held something. Updating a food, a blank cell keeps what the food has: a list exported
    // with some blood types unticked leaves their columns blank, and reading it back must not clear them.
    std::array<bool, 4> ratingGiven{}; // O, A, B, AB
    bool groupGiven = false;
    bool notesGiven = false;
    QString notes;
    qint64 existingRow = 0;  // the stored food of the same name, 0 when there is none
    bool groupIsNew = false; // its group does not exist yet and the import creates it

    ImportAction action(SameName policy) const {
        if (existingRow == 0)
            return ImportAction::Add;
        return policy == SameName::Update ? ImportAction::Update : ImportAction::Skip;
    }
};

struct FoodImportError {
    int line = 0;
    QString reason; // in plain words, e.g. "the name has 61 characters; a name holds at most 60"
};

// Which of the known columns the file has.
struct FoodImportColumns {
    bool group = false;
    bool notes = false;
    std::array<bool, 4> ratings{}; // O, A, B, AB
};

struct FoodImportPlan {
    QString path;
    QString failure; // why the file cannot be imported at all (unreadable, no Name column); empty if it can
    QStringList unknownColumns;
    FoodImportColumns columns;
    QVector<FoodImportRow> rows; // the rows that can be imported, in file order
    QVector<FoodImportError> errors;

    bool ok() const { return failure.isEmpty(); }
    int count(ImportAction action, SameName policy) const;
    // The groups the import creates, in the order first named by a row that is not skipped.
    QStringList newGroups(SameName policy) const;
};

// Told how far the work has come (0 to 1) every so often; answering false cancels it.
using FoodImportProgress = std::function<bool(double fraction)>;

// Reads the file and works out what importing it would do; stores nothing. The foods and groups are
// read from `store` (whose Food and Group tables it opens). A cancel through `progress` gives a plan
// whose failure says so.
FoodImportPlan planFoodImport(store::DataStore& store, const QString& path,
                              const FoodImportProgress& progress = {});

struct FoodImportResult {
    bool ok = false;
    bool cancelled = false;
    QString failure; // why nothing was imported, in plain words
    int added = 0;
    int updated = 0;
    int skipped = 0;
    int groupsCreated = 0;
};

// Stores the plan's rows in one transaction: every row or, on any failure or a cancel, none. Foods of the
// same name and the groups are looked up again inside the transaction, so what another window stored
// since the plan was made is taken into account.
FoodImportResult applyFoodImport(store::DataStore& store, const FoodImportPlan& plan, SameName policy,
                                 const FoodImportProgress& progress = {});

// The columns of the full export, in order, as the import reads them back.
QStringList foodTransferHeaders();

// Writes every food (in the order stored, with its group's name, its four ratings as words and N/A, and
// its notes) as CSV or, for a path ending in .xlsx, as a workbook. The file is replaced only once it is
// whole. Answers an empty text, or why the file could not be written.
QString exportAllFoods(store::DataStore& store, const QString& path, const FoodImportProgress& progress = {});

} // namespace nm::foods
