/*
 * Imports foods from a table file in two passes and exports them back. planFoodImport reads the
 * file, finds the header row, checks every row and records the rows that can be stored, without
 * writing anything. applyFoodImport writes such a plan inside one transaction over the food and
 * group tables; it reads the stored names again because the store may have changed since planning,
 * and creates missing groups as it goes. Names are matched everywhere by nameKey. exportAllFoods
 * writes every stored food, with its group name, to a CSV or workbook file.
 */
#include "foodimport.h"

#include "tablereader.h"

#include "platform/export/tablewriter.h"
#include "store/relationmanager.h"
#include "store/tablemanager.h"
#include "store/transaction.h"
#include "store/view.h"

#include <QHash>
#include <QSet>

namespace nm::foods {

namespace {

namespace food = store::fields::Food;
namespace group = store::fields::Group;

// Indexed by the same t as row.codes and row.ratingGiven, so its order has to follow
// index(BloodType).
constexpr std::array<store::Field, 4> kRatingFields = {food::BLOODO, food::BLOODA, food::BLOODB,
                                                       food::BLOODAB};
// Progress is reported every 512 rows read while planning, and at rows 0, 512, 1024 and so on
// while applying.
constexpr int kProgressEvery = 512;
// What of the food table's file the import keeps in memory: bounded, so a long file costs no more.
constexpr int kImportCacheKib = 16384;

// These values index the columns array in planning; RatingO plus index(t) has to land on each
// blood type's slot.
enum Column { NameColumn, GroupColumn, NotesColumn, RatingO, RatingA, RatingB, RatingAB, ColumnCount };

// The header a known column answers to, in lower case.
int columnFor(const QString& header) {
    // Example: " Food Group " matches GroupColumn; a header that is a blood type name maps to
    // RatingO plus that type's index; anything else gives -1.
    const QString h = header.trimmed().toLower();
    if (h == u"name")
        return NameColumn;
    if (h == u"group" || h == u"food group")
        return GroupColumn;
    if (h == u"notes")
        return NotesColumn;
    if (const std::optional<BloodType> t = bloodTypeFromName(h))
        return RatingO + index(*t);
    return -1;
}

// The key names are compared by: letter case ignored, trailing blanks dropped as the store drops them.
QString withoutTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

QString nameKey(const QString& name) {
    // "Apple" and "APPLE  " share a key, so they count as the same food.
    return withoutTrailingBlanks(name).toCaseFolded();
}

// Blank, "N/A" in any case, or "0" means not applicable; a rating word in any case or its decimal
// code gives that code; anything else is nullopt, which planning reports as an error.
std::optional<std::uint8_t> parseRating(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(u"N/A", Qt::CaseInsensitive) == 0 || t == u"0")
        return rating::NotApplicable;
    for (std::uint8_t code : {rating::Benefit, rating::Neutral, rating::Avoid}) {
        if (t.compare(ratingWord(code), Qt::CaseInsensitive) == 0 || t == QString::number(code))
            return code;
    }
    return std::nullopt;
}

QString tooLong(const QString& what, int length, int width) {
    return QStringLiteral("the %1 has %2 characters; it holds at most %3").arg(what).arg(length).arg(width);
}

struct StoredGroup {
    qint32 id = 0;
    QString name;
};

// Every food's row by its name key (the first in name order when several share a name), and every
// group by its name key likewise.
store::Result readNames(store::DataStore& store, QHash<QString, qint64>* foods,
                        QHash<QString, StoredGroup>* groups) {
    // Either pointer may be null to skip that table; the first failing load is returned.
    if (foods) {
        store::View view(store, store::TableId::Food, store::keys::Food::KEYNAME);
        view.setFields({food::KEYIDFOOD, food::NAME});
        QVector<store::ViewRow> rows;
        if (store::Result r = view.load(rows); !r.ok())
            return r;
        foods->reserve(rows.size());
        for (const store::ViewRow& row : rows) {
            const QString key = nameKey(row.primary.text(food::NAME));
            // Rows arrive in name-key order and only the first per key is kept, which gives the
            // rule stated above.
            if (!foods->contains(key))
                foods->insert(key, row.primary.rowId());
        }
    }
    if (groups) {
        store::View view(store, store::TableId::Group, store::keys::Group::KEYNAME);
        QVector<store::ViewRow> rows;
        if (store::Result r = view.load(rows); !r.ok())
            return r;
        for (const store::ViewRow& row : rows) {
            const QString key = nameKey(row.primary.text(group::TYPE));
            if (!groups->contains(key))
                groups->insert(key, {row.primary.integer(group::KEYIDGROUP), row.primary.text(group::TYPE)});
        }
    }
    return store::Result::success();
}

QString storeFailure(const QString& what, const store::Result& r) {
    // The store's own text is added after a colon when it has one.
    return r.text.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, r.text);
}

} // namespace

int FoodImportPlan::count(ImportAction action, SameName policy) const {
    int n = 0;
    for (const FoodImportRow& row : rows)
        n += row.action(policy) == action ? 1 : 0;
    return n;
}

QStringList FoodImportPlan::newGroups(SameName policy) const {
    // Each new group is listed once, in file order, with the spelling of its first row; rows
    // skipped under the policy add none.
    QStringList names;
    QSet<QString> seen;
    for (const FoodImportRow& row : rows) {
        if (!row.groupIsNew || row.action(policy) == ImportAction::Skip)
            continue;
        const QString key = nameKey(row.group);
        if (!seen.contains(key)) {
            seen.insert(key);
            names << row.group;
        }
    }
    return names;
}

FoodImportPlan planFoodImport(store::DataStore& store, const QString& path,
                              const FoodImportProgress& progress) {
    FoodImportPlan plan;
    plan.path = path;
    std::unique_ptr<TableReader> reader = TableReader::open(path);
    // A file that cannot be opened gives a plan holding only the failure.
    if (!reader->error().isEmpty()) {
        plan.failure = reader->error();
        return plan;
    }
    QHash<QString, qint64> foods;
    QHash<QString, StoredGroup> groups;
    if (!store.openTable(store::TableId::Food) || !store.openTable(store::TableId::Group)) {
        plan.failure = QStringLiteral("The food and group tables could not be opened.");
        return plan;
    }
    if (store::Result r = readNames(store, &foods, &groups); !r.ok()) {
        plan.failure = storeFailure(QStringLiteral("The foods could not be read"), r);
        return plan;
    }

    // For each known column, its cell index in the file, or -1 when the file has none.
    std::array<int, ColumnCount> columns;
    columns.fill(-1);
    bool headerFound = false;
    QHash<QString, int> seenNames; // name key -> line
    TableRow row;
    qsizetype read = 0;
    while (reader->next(row)) {
        // read is counted only when a progress callback is given; a false return cancels and
        // leaves the plan with a failure.
        if (progress && ++read % kProgressEvery == 0 && !progress(reader->fraction())) {
            plan.failure = QStringLiteral("Reading the file was cancelled.");
            return plan;
        }
        // Rows before the first one with a Name header are passed over, so title lines above the
        // header are ignored.
        if (!headerFound) {
            for (const QString& cell : std::as_const(row.cells))
                headerFound = headerFound || columnFor(cell) == NameColumn;
            if (!headerFound)
                continue;
            for (int c = 0; c < row.cells.size(); ++c) {
                const QString header = row.cells.at(c).trimmed();
                const int known = columnFor(header);
                // The first cell with a known header wins; a repeated known header and any
                // non-blank unknown one are reported in unknownColumns.
                if (known >= 0 && columns[std::size_t(known)] < 0)
                    columns[std::size_t(known)] = c;
                else if (!header.isEmpty())
                    plan.unknownColumns << header;
            }
            // Which optional columns exist; applying uses these to decide whether a blank cell
            // overwrites a stored value.
            plan.columns.group = columns[GroupColumn] >= 0;
            plan.columns.notes = columns[NotesColumn] >= 0;
            for (std::size_t t = 0; t < 4; ++t)
                plan.columns.ratings[t] = columns[RatingO + t] >= 0;
            continue;
        }
        bool blank = true;
        for (const QString& cell : std::as_const(row.cells))
            blank = blank && cell.trimmed().isEmpty();
        // Wholly blank rows are skipped silently, unless the reader flagged an error on them.
        if (blank && row.error.isEmpty())
            continue;
        // An absent column (-1) or a row shorter than the header gives an empty cell.
        const auto cell = [&row](int c) {
            return c >= 0 && c < row.cells.size() ? row.cells.at(c) : QString();
        };

        QStringList reasons;
        if (!row.error.isEmpty())
            reasons << row.error;
        FoodImportRow out;
        out.line = row.line;
        out.name = withoutTrailingBlanks(cell(columns[NameColumn]));
        // The group is trimmed at both ends; name and notes lose only trailing blanks.
        out.group = withoutTrailingBlanks(cell(columns[GroupColumn])).trimmed();
        out.groupGiven = !out.group.isEmpty();
        out.notes = withoutTrailingBlanks(cell(columns[NotesColumn]));
        out.notesGiven = !out.notes.trimmed().isEmpty();
        const int nameLength = store::textLength(out.name);
        if (out.name.trimmed().isEmpty())
            reasons << QStringLiteral("the name is empty");
        else if (nameLength > food::NAME.def().width)
            reasons << tooLong(QStringLiteral("name"), nameLength, food::NAME.def().width);
        if (const int n = store::textLength(out.group); n > group::TYPE.def().width)
            reasons << tooLong(QStringLiteral("group"), n, group::TYPE.def().width);
        if (const int n = store::textLength(out.notes); n > food::NOTES.def().width)
            reasons << tooLong(QStringLiteral("notes"), n, food::NOTES.def().width);
        // A missing rating column gives empty text, read as not applicable with ratingGiven false.
        for (BloodType t : kBloodTypes) {
            const QString text = cell(columns[std::size_t(RatingO + index(t))]);
            out.ratingGiven[std::size_t(index(t))] = !text.trimmed().isEmpty();
            if (const std::optional<std::uint8_t> code = parseRating(text))
                out.codes[std::size_t(index(t))] = *code;
            else
                reasons << QStringLiteral(
                               "the rating \"%1\" for blood type %2 is not Benefit, Neutral, Avoid, "
                               "N/A or one of the codes 4, 2, 1, 0")
                               .arg(text.trimmed(), bloodTypeName(t));
        }
        const QString key = nameKey(out.name);
        if (!out.name.trimmed().isEmpty()) {
            if (const auto earlier = seenNames.constFind(key); earlier != seenNames.constEnd())
                reasons << QStringLiteral("line %1 has the same name already").arg(earlier.value());
        }
        if (!reasons.isEmpty()) {
            // All of a row's reasons are joined into one error, and the row is not planned.
            plan.errors.append({row.line, reasons.join(QLatin1String("; "))});
            continue;
        }
        seenNames.insert(key, row.line);
        // 0 means no stored food has this name.
        out.existingRow = foods.value(key, 0);
        // An empty group is never counted as new.
        out.groupIsNew = !out.group.isEmpty() && !groups.contains(nameKey(out.group));
        plan.rows.append(std::move(out));
    }
    // The file's rows are kept even when a read error or a missing header is reported.
    if (!reader->error().isEmpty())
        plan.failure = reader->error();
    else if (!headerFound)
        plan.failure = QStringLiteral("The file has no column headed Name, so it holds no foods to import.");
    if (progress)
        (void)progress(1.0);
    return plan;
}

FoodImportResult applyFoodImport(store::DataStore& store, const FoodImportPlan& plan, SameName policy,
                                 const FoodImportProgress& progress) {
    FoodImportResult result;
    if (!plan.ok()) {
        result.failure = plan.failure;
        return result;
    }
    if (!store.openTable(store::TableId::Food) || !store.openTable(store::TableId::Group)) {
        result.failure =
            QStringLiteral("The food and group tables could not be opened; nothing was imported.");
        return result;
    }
    // Zeroes every count and returns before any commit.
    const auto fail = [&result](const QString& text) {
        result.failure = text + QStringLiteral(" Nothing was imported.");
        result.added = result.updated = result.skipped = result.groupsCreated = 0;
        return result;
    };
    // The pages the import changes stay in memory until it commits, up to a bound; the default cache would
    // write the name key's pages out and read them back for almost every food.
    struct PageCache {
        store::DataStore& store;
        explicit PageCache(store::DataStore& s) : store(s) {
            store.setPageCache(store::TableId::Food, kImportCacheKib);
        }
        ~PageCache() { store.setPageCache(store::TableId::Food, 0); }
    } pageCache(store);
    // Named up front, so each file is locked for writing at once, waiting for another writer if need be.
    store::Transaction tx(store, {store::TableId::Food, store::TableId::Group});
    if (!tx.begun().ok())
        return fail(storeFailure(QStringLiteral("The import could not begin"), tx.begun()) + u'.');

    // Names are read again inside the transaction, so foods stored since planning are matched; the
    // plan's existingRow is not used here.
    QHash<QString, qint64> foods;
    QHash<QString, StoredGroup> groups;
    if (store::Result r = readNames(store, &foods, &groups); !r.ok())
        return fail(storeFailure(QStringLiteral("The foods could not be read"), r) + u'.');

    store::TableManager& foodTable = store.table(store::TableId::Food);
    store::RelationManager& foodRelation = store.relation(store::TableId::Food);
    store::TableManager& groupTable = store.table(store::TableId::Group);
    store::RelationManager& groupRelation = store.relation(store::TableId::Group);
    const qsizetype total = plan.rows.size();
    for (qsizetype i = 0; i < total; ++i) {
        if (progress && i % kProgressEvery == 0 &&
            !progress(double(i) / double(std::max<qsizetype>(total, 1)))) {
            // A cancel discards all counts and returns without committing.
            result = FoodImportResult();
            result.cancelled = true;
            result.failure = QStringLiteral("The import was cancelled; nothing was changed.");
            return result;
        }
        const FoodImportRow& row = plan.rows.at(i);
        const auto rowFailure = [&row](const store::Result& r) {
            return storeFailure(QStringLiteral("The food \"%1\" of line %2 could not be stored")
                                    .arg(row.name)
                                    .arg(row.line),
                                r) +
                   u'.';
        };

        const qint64 existing = foods.value(nameKey(row.name), 0);
        // Under the other policy, a food with an existing name is updated in place.
        if (existing != 0 && policy == SameName::Skip) {
            ++result.skipped;
            continue;
        }
        StoredGroup foodGroup;
        // A new group is inserted once and its id read back from the buffer; adding it to groups
        // lets later rows reuse it, so two rows naming a new "Nuts" create one group.
        if (plan.columns.group && !row.group.isEmpty()) {
            const QString groupKey = nameKey(row.group);
            auto found = groups.constFind(groupKey);
            if (found == groups.constEnd()) {
                groupTable.buffer().clear();
                groupTable.buffer().setText(group::TYPE, row.group);
                if (store::Result r = groupRelation.insert(); !r.ok())
                    return fail(
                        storeFailure(QStringLiteral("The group \"%1\" could not be created").arg(row.group),
                                     r) +
                        u'.');
                found = groups.insert(groupKey, {groupTable.buffer().integer(group::KEYIDGROUP), row.group});
                ++result.groupsCreated;
            }
            foodGroup = found.value();
        }

        store::Result r;
        if (existing != 0) {
            // Loading the stored record first is what lets unspecified fields keep their values.
            r = foodTable.fetchRow(existing);
            if (!r.ok())
                return fail(rowFailure(r));
        } else {
            foodTable.buffer().clear();
        }
        store::Record& rec = foodTable.buffer();
        rec.setText(food::NAME, row.name);
        // A food that is updated keeps what a missing column or a blank cell does not say.
        if ((plan.columns.group && row.groupGiven) || existing == 0) {
            rec.setInteger(food::KEYIDGROUP, foodGroup.id);
            rec.setText(food::GROUPNAME, foodGroup.name);
        }
        for (std::size_t t = 0; t < 4; ++t) {
            if ((plan.columns.ratings[t] && row.ratingGiven[t]) || existing == 0)
                rec.setInteger(kRatingFields[t], row.codes[t]);
        }
        if ((plan.columns.notes && row.notesGiven) || existing == 0)
            rec.setText(food::NOTES, row.notes);
        if (existing != 0) {
            r = foodRelation.update();
            // Counted before the result is checked; a failure zeroes the counts through fail
            // anyway.
            ++result.updated;
        } else {
            r = foodRelation.insert();
            // Keeps the name map in step with the rows just inserted.
            foods.insert(nameKey(row.name), foodTable.buffer().rowId());
            ++result.added;
        }
        if (!r.ok())
            return fail(rowFailure(r));
    }
    // Nothing is committed before this point, so any earlier return leaves the tables untouched by
    // this import.
    if (store::Result r = tx.commit(); !r.ok())
        return fail(storeFailure(QStringLiteral("The import could not be completed"), r) + u'.');
    if (progress)
        (void)progress(1.0);
    result.ok = true;
    return result;
}

QStringList foodTransferHeaders() {
    // The order of these headers is the order in which exportAllFoods writes each row's cells.
    return {QStringLiteral("Name"), QStringLiteral("Group"), QStringLiteral("A"),    QStringLiteral("B"),
            QStringLiteral("AB"),   QStringLiteral("O"),     QStringLiteral("Notes")};
}

QString exportAllFoods(store::DataStore& store, const QString& path, const FoodImportProgress& progress) {
    if (!store.openTable(store::TableId::Food) || !store.openTable(store::TableId::Group))
        return QStringLiteral("The food and group tables could not be opened.");
    store::View view(store, store::TableId::Food, std::nullopt);
    view.setJoin(food::KEYIDGROUP, group::KEYIDGROUP);
    QVector<store::ViewRow> rows;
    if (store::Result r = view.load(rows); !r.ok())
        return storeFailure(QStringLiteral("The foods could not be read"), r) + u'.';

    platform::ExportTable table;
    table.name = QStringLiteral("Foods");
    const QStringList headers = foodTransferHeaders();
    // One width per header, in the same order.
    const std::array<int, 7> widths = {40, 20, 9, 9, 9, 9, 60};
    for (qsizetype c = 0; c < headers.size(); ++c)
        table.columns.append({headers.at(c), widths[std::size_t(c)], Qt::AlignLeft});
    const auto word = [](int code) {
        // Written as "N/A", which parseRating reads back as not applicable.
        if (code == rating::NotApplicable)
            return QStringLiteral("N/A");
        const QString w = ratingWord(code);
        return w.isEmpty() ? QString::number(code) : w; // a code that is no rating stays as it is
    };
    // Rows are built on demand from the loaded view; rows and word are locals that outlive the
    // export call.
    platform::CallbackRowSource source(rows.size(), [&](qsizetype i) {
        const store::ViewRow& row = rows.at(i);
        const store::Record& f = row.primary;
        // The joined group's current name is used when the join finds it, else the name stored
        // with the food.
        const QString groupName = row.joined ? row.joined->text(group::TYPE) : f.text(food::GROUPNAME);
        return QStringList{f.text(food::NAME),
                           groupName,
                           word(f.integer(food::BLOODA)),
                           word(f.integer(food::BLOODB)),
                           word(f.integer(food::BLOODAB)),
                           word(f.integer(food::BLOODO)),
                           f.text(food::NOTES)};
    });
    // The path alone decides between workbook and CSV output.
    const platform::ExportKind kind =
        isWorkbookPath(path) ? platform::ExportKind::Excel : platform::ExportKind::Csv;
    platform::ExportProgress exportProgress;
    if (progress)
        exportProgress = [&progress](qsizetype written, qsizetype total) {
            // Maps rows written to a fraction; max(total, 1) keeps an empty export from dividing
            // by zero.
            return progress(double(written) / double(std::max<qsizetype>(total, 1)));
        };
    const platform::ExportResult r = platform::exportToFile(kind, table, source, path, exportProgress);
    // An empty string means success.
    return r.ok() ? QString() : r.text;
}

} // namespace nm::foods
