#pragma once
// The rows of the food list, kept compact: a listed food holds its ids, its name, a group index and its
// four ratings, each formatted once at load into a small code; a cell's words, colours and icon come
// from a table of the few looks a rating cell can have, worked out for the ticked boxes of that load.
// The notes are not kept: the record buffer reads them for the highlighted row.

#include "platform/export/rowsource.h"
#include "platform/listmodel.h"
#include "store/ratings.h"

#include <array>
#include <functional>
#include <memory>
#include <QIcon>
#include <QVector>
#include <vector>

namespace nm::foods {

// The list's columns: the name, tick and description per blood type A, B, AB, O, then the group.
inline constexpr int kTickColumn[4] = {1, 3, 5, 7};
inline constexpr int kDescColumn[4] = {2, 4, 6, 8};
inline constexpr int kGroupColumn = 9;

// A rating as the formatting tells it apart: not applicable (or any other value), Avoid, Neutral, Benefit.
int ratingCode(int rating);
inline constexpr int kRatingCodes = 4;

// How a tick cell and a description cell look.
struct RatingLook {
    QString tick;
    QString desc;
    QColor foreground, background, selectedForeground, selectedBackground;
    QIcon icon;
};
// By blood-type column (A, B, AB, O) and rating code, for the ticked blood-type boxes `mask`.
using RatingLooks = std::array<std::array<RatingLook, kRatingCodes>, 4>;
RatingLooks ratingLooks(int mask, const std::array<QIcon, 4>& icons);
// A description cell's value for a model role: its words, colours or icon; invalid for any other role.
QVariant descData(const RatingLook& look, int role);

struct FoodRow {
    qint64 rowId = 0;
    qint32 id = 0;         // FOO:KEYIDFOOD
    qint32 groupId = 0;    // FOO:KEYIDGROUP
    quint32 nameAt = 0;    // where the name starts in the rows' text
    quint32 group = 0;     // 1 + the place of the joined group; 0 for none
    quint32 groupName = 0; // the place of FOO:GROUPNAME among the distinct ones
    quint16 nameLength = 0;
    std::array<quint8, 4> ratings{}; // FOO:BLOODA, B, AB, O
    std::array<quint8, 4> codes{};   // the formatted cells, per blood type: a rating code
};

// One load of the list, never changed once made: a reload makes a new one, so an export may go on
// reading the rows it was given while the list moves on.
struct FoodRows {
    QVector<FoodRow> rows;
    std::vector<char16_t> text; // every name, one after the other
    QVector<store::Record> groups;
    QStringList groupNames;
    std::shared_ptr<const RatingLooks> looks; // shared by the loads made for the same ticked boxes

    QString name(const FoodRow& row) const;
    QString groupType(const FoodRow& row) const; // GRP:TYPE of the joined group
    // The texts of the row in the list's ten columns, the name and the group whole.
    QStringList exportCells(const FoodRow& row) const;
};

class FoodListRows : public platform::ListRowStore {
public:
    // `tickedMask` gives the ticked blood-type boxes when a load formats its rows.
    FoodListRows(store::DataStore& store, std::function<int()> tickedMask, std::array<QIcon, 4> icons);
    ~FoodListRows() override;

    // The fields a row reads.
    static const QList<store::Field>& fields();

    store::Result load(store::View& view) override;
    int count() const override { return int(m_rows->rows.size()); }
    qint64 rowId(int row) const override { return m_rows->rows.at(row).rowId; }
    qint64 identity(int row) const override { return m_rows->rows.at(row).id; }
    QString fieldText(int row, store::Field field) const override;
    const store::Record* joined(int row) const override;
    store::Record record(int row) const override;
    QVariant data(int row, int column, int role) const override;

    std::shared_ptr<const FoodRows> rows() const { return m_rows; }

private:
    store::Result readGroups(FoodRows& rows, QHash<qint32, quint32>& byId);

    store::DataStore& m_store;
    std::function<int()> m_tickedMask;
    std::array<QIcon, 4> m_icons;
    std::shared_ptr<const FoodRows> m_rows;
    std::unique_ptr<store::View> m_groups; // kept, so its statement is compiled once
    int m_looksMask = -1;                  // the ticked boxes m_looks were worked out for
    std::shared_ptr<const RatingLooks> m_looks;
};

// The rows of the list as shown (`places`: the loaded rows shown, in order; empty for all of them), read
// one at a time as a job asks for them, from the load they were given.
class FoodRowSource : public platform::RowSource {
public:
    FoodRowSource(std::shared_ptr<const FoodRows> rows, QVector<int> places, bool narrowed);
    qsizetype rowCount() const override;
    QStringList row(qsizetype index) const override;

private:
    std::shared_ptr<const FoodRows> m_rows;
    QVector<int> m_places;
    bool m_narrowed;
};

} // namespace nm::foods
