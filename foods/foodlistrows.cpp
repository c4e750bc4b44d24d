/*
 * Keeps the food list's rows in a compact form. load reads the Group table once, scans the foods
 * into small FoodRow entries whose names are packed into one UTF-16 buffer and whose group names
 * are stored once each, and then swaps in the new FoodRows through a shared pointer. Rating cell
 * looks are computed per ticked-box mask and shared by every load with that mask. data, fieldText,
 * joined and record read the current snapshot; FoodRowSource keeps the snapshot it was given, so a
 * later load does not disturb an export in progress.
 */
#include "foodlistrows.h"

#include "foodrows.h"

#include "store/datastore.h"
#include "store/tables.h"
#include "store/view.h"

#include <algorithm>
#include <QHash>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nm::foods {

namespace fields = store::fields;
using platform::colourFromValue;
using platform::ListModel;

namespace {

// The inverse of ratingCode: code 0 is rating 0, and codes 1, 2 and 3 are Avoid, Neutral and
// Benefit. This keeps looks[type][code] in step with the codes that load stores.
constexpr int kRatingOfCode[kRatingCodes] = {0, rating::Avoid, rating::Neutral, rating::Benefit};

// Up to this many distinct group names are looked for one by one.
constexpr qsizetype kFewGroupNames = 32;

// Places in fields().
enum Read { ReadId, ReadGroupId, ReadName, ReadGroupName, ReadA, ReadB, ReadAB, ReadO };

} // namespace

// Turns a stored rating into the 0 to 3 index of its look; any value other than the three ratings,
// N/A included, lands on 0.
int ratingCode(int rating) {
    switch (rating) {
    case rating::Avoid:
        return 1;
    case rating::Neutral:
        return 2;
    case rating::Benefit:
        return 3;
    default:
        return 0; // formatted as not applicable
    }
}

// Works out every cell a rating can show under `mask`: one look per column blood type and code.
// Each look holds tick, description, four colours and the icon picked by the formatted icon index.
RatingLooks ratingLooks(int mask, const std::array<QIcon, 4>& icons) {
    RatingLooks looks;
    for (std::size_t i = 0; i < kColumnBloodTypes.size(); ++i) {
        for (int code = 0; code < kRatingCodes; ++code) {
            const RatingCells c = formatRating(kColumnBloodTypes[i], kRatingOfCode[code], mask);
            RatingLook& look = looks[i][std::size_t(code)];
            look.tick = c.tick;
            look.desc = c.desc;
            look.foreground = colourFromValue(c.descColours.normalFg);
            look.background = colourFromValue(c.descColours.normalBg);
            look.selectedForeground = colourFromValue(c.descColours.selectedFg);
            look.selectedBackground = colourFromValue(c.descColours.selectedBg);
            look.icon = icons[std::size_t(c.icon)];
        }
    }
    return looks;
}

QString FoodRows::name(const FoodRow& row) const {
    // The name is `nameLength` UTF-16 units of the shared buffer from `nameAt`, built into a new
    // QString on each call.
    return QString(reinterpret_cast<const QChar*>(text.data() + row.nameAt), row.nameLength);
}

QString FoodRows::groupType(const FoodRow& row) const {
    // `group` is a 1-based place in `groups`; 0 means the food joined no group, giving an empty
    // type.
    return row.group == 0 ? QString() : groups.at(row.group - 1).text(fields::Group::TYPE);
}

QStringList FoodRows::exportCells(const FoodRow& row) const {
    // Cells in list column order: name, then tick and description for each blood type, then the
    // group type.
    QStringList cells;
    cells.reserve(kGroupColumn + 1);
    cells << name(row);
    for (std::size_t i = 0; i < 4; ++i) {
        const RatingLook& look = (*looks)[i][row.codes[i]];
        cells << look.tick << look.desc;
    }
    cells << groupType(row);
    return cells;
}

// Starts with empty looks and empty rows, so data and row counts are usable before the first load.
FoodListRows::FoodListRows(store::DataStore& store, std::function<int()> tickedMask,
                           std::array<QIcon, 4> icons)
    : m_store(store), m_tickedMask(std::move(tickedMask)), m_icons(std::move(icons)),
      m_looks(std::make_shared<const RatingLooks>()) {
    auto rows = std::make_shared<FoodRows>();
    rows->looks = m_looks;
    m_rows = std::move(rows);
}

FoodListRows::~FoodListRows() {
    // A long list leaves much of its memory in small pieces the allocator keeps; give it back.
    const bool alone = m_rows.use_count() == 1;
    m_rows.reset();
#if defined(__GLIBC__)
    if (alone)
        malloc_trim(0);
#endif
}

const QList<store::Field>& FoodListRows::fields() {
    namespace food = fields::Food;
    static const QList<store::Field> f = {food::KEYIDFOOD, food::KEYIDGROUP, food::NAME,    food::GROUPNAME,
                                          food::BLOODA,    food::BLOODB,     food::BLOODAB, food::BLOODO};
    return f;
}

// Appends each kept group to `rows.groups` and maps its identifier to its 1-based place. For
// example, identifiers 5, 0, 5 and 9 give 5 → 1 and 9 → 2; the 0 and the second 5 are dropped.
store::Result FoodListRows::readGroups(FoodRows& rows, QHash<qint32, quint32>& byId) {
    // The few groups are read once per load, instead of being joined to every food.
    if (!m_groups)
        m_groups = std::make_unique<store::View>(m_store, store::TableId::Group, std::nullopt);
    QVector<store::ViewRow> read;
    store::Result r = m_groups->load(read);
    if (!r.ok())
        return r;
    rows.groups.reserve(read.size());
    for (const store::ViewRow& g : std::as_const(read)) {
        const qint32 id = g.primary.integer(fields::Group::KEYIDGROUP);
        // As the join: a group with no identifier joins nothing, and the first of a kind wins.
        if (id == 0 || byId.contains(id))
            continue;
        rows.groups.append(g.primary);
        byId.insert(id, quint32(rows.groups.size()));
    }
    return r;
}

// Builds a complete new FoodRows and replaces `m_rows` only at the end; a failed group read or
// scan returns early, so the previous rows stay shown.
store::Result FoodListRows::load(store::View& view) {
    auto rows = std::make_shared<FoodRows>();
    // The looks follow from the ticked boxes alone: worked out again only when those changed.
    const int mask = m_tickedMask ? m_tickedMask() : 0;
    if (mask != m_looksMask) {
        m_looks = std::make_shared<const RatingLooks>(ratingLooks(mask, m_icons));
        m_looksMask = mask;
    }
    rows->looks = m_looks;
    QHash<qint32, quint32> groupById;
    store::Result r = readGroups(*rows, groupById);
    if (!r.ok())
        return r;
    // Group identifiers are mostly small numbers: a table indexed by them spares a hash lookup per food.
    qint32 smallestId = 1, largestId = 0;
    for (auto it = groupById.cbegin(); it != groupById.cend(); ++it) {
        smallestId = std::min(smallestId, it.key());
        largestId = std::max(largestId, it.key());
    }
    std::vector<quint32> groupAt;
    // The table is used only when every identifier is positive and the largest is under 64 + 8 ×
    // the group count. For example, 10 groups allow identifiers up to 143, while one identifier of
    // 1000 falls back to the hash.
    if (smallestId > 0 && largestId < 64 + 8 * groupById.size()) {
        groupAt.assign(std::size_t(largestId) + 1, 0);
        for (auto it = groupById.cbegin(); it != groupById.cend(); ++it)
            groupAt[std::size_t(it.key())] = it.value();
    }
    const auto groupOf = [&](qint32 id) -> quint32 {
        if (id == 0)
            return 0;
        if (!groupAt.empty())
            return id > 0 && std::size_t(id) < groupAt.size() ? groupAt[std::size_t(id)] : 0;
        return groupById.value(id, 0);
    };
    // The group name a food of each joined group had last: foods of a group nearly always share it, so
    // one comparison finds it.
    std::vector<qint32> nameOfGroup(std::size_t(rows->groups.size()) + 1, -1);
    rows->rows.reserve(m_rows->rows.size());
    rows->text.reserve(m_rows->text.size());
    QHash<QString, qsizetype> groupNames;
    // Stores each distinct group name once and answers its place. Up to 32 names are compared one
    // by one; beyond that the hash answers. The hash is filled from the first name on, so the
    // switch loses nothing.
    const auto groupNameAt = [&](QStringView groupName) -> quint32 {
        qsizetype found = -1;
        if (rows->groupNames.size() <= kFewGroupNames) {
            for (qsizetype i = 0; i < rows->groupNames.size() && found < 0; ++i)
                if (rows->groupNames.at(i) == groupName)
                    found = i;
        } else {
            found = groupNames.value(groupName.toString(), -1);
        }
        if (found < 0) {
            found = rows->groupNames.size();
            rows->groupNames.append(groupName.toString());
            groupNames.insert(rows->groupNames.back(), found);
        }
        return quint32(found);
    };
    r = view.scan(fields(), [&](const store::ViewCursor& c) {
        FoodRow row;
        row.rowId = c.rowId();
        row.id = qint32(c.integer(ReadId));
        row.groupId = qint32(c.integer(ReadGroupId));
        row.group = groupOf(row.groupId);
        for (int i = 0; i < 4; ++i) {
            const auto rating = quint8(c.integer(ReadA + i));
            row.ratings[std::size_t(i)] = rating;
            row.codes[std::size_t(i)] = quint8(ratingCode(rating));
        }
        const QStringView name = c.text(ReadName);
        const QStringView groupName = c.text(ReadGroupName);
        row.nameAt = quint32(rows->text.size());
        // `nameLength` is 16 bits, so a name is cut at 65535 units in the buffer.
        row.nameLength = quint16(std::min<qsizetype>(name.size(), 0xFFFF));
        // A plain loop: for names this short a call to the library's copy costs more than the copying.
        const char16_t* from = reinterpret_cast<const char16_t*>(name.utf16());
        for (quint16 k = 0; k < row.nameLength; ++k)
            rows->text.push_back(from[k]);
        qint32& known = nameOfGroup[row.group];
        // Only a food whose group name differs from the previous food of the same group pays for a
        // lookup.
        if (known < 0 || groupName != rows->groupNames.at(known))
            known = qint32(groupNameAt(groupName));
        row.groupName = quint32(known);
        rows->rows.append(row);
    });
    if (!r.ok())
        return r;
    // A list read again is about as long as before; only a much shorter one gives its room back.
    if (rows->rows.capacity() > rows->rows.size() + rows->rows.size() / 4)
        rows->rows.squeeze();
    if (rows->text.capacity() > rows->text.size() + rows->text.size() / 4)
        rows->text.shrink_to_fit();
    m_rows = std::move(rows);
    return r;
}

// Name, group name and group type come from the packed rows; any other field is read from a record
// rebuilt on each call.
QString FoodListRows::fieldText(int row, store::Field field) const {
    const FoodRow& f = m_rows->rows.at(row);
    if (field == fields::Food::NAME)
        return m_rows->name(f);
    if (field == fields::Food::GROUPNAME)
        return m_rows->groupNames.at(f.groupName);
    if (field == fields::Group::TYPE)
        return m_rows->groupType(f);
    return record(row).text(field);
}

const store::Record* FoodListRows::joined(int row) const {
    const FoodRow& f = m_rows->rows.at(row);
    // Points into the current snapshot; a load that replaces it can free it, so the pointer must
    // not be kept across loads.
    return f.group == 0 ? nullptr : &m_rows->groups.at(f.group - 1);
}

// Rebuilds a Food record with only the eight fields load reads, plus the row identifier.
store::Record FoodListRows::record(int row) const {
    namespace food = fields::Food;
    const FoodRow& f = m_rows->rows.at(row);
    store::Record r(store::TableId::Food);
    r.setInteger(food::KEYIDFOOD, f.id);
    r.setInteger(food::KEYIDGROUP, f.groupId);
    r.setText(food::NAME, m_rows->name(f));
    r.setText(food::GROUPNAME, m_rows->groupNames.at(f.groupName));
    r.setInteger(food::BLOODA, f.ratings[0]);
    r.setInteger(food::BLOODB, f.ratings[1]);
    r.setInteger(food::BLOODAB, f.ratings[2]);
    r.setInteger(food::BLOODO, f.ratings[3]);
    r.setRowId(f.rowId);
    return r;
}

QVariant FoodListRows::data(int row, int column, int role) const {
    const FoodRow& f = m_rows->rows.at(row);
    // Name and group type are shortened by fitText once longer than their shown widths. Other
    // columns come in pairs: (column - 1) / 2 gives the blood type, so column 3 is type 1, and the
    // pair's tick column shows only text.
    if (column == 0 || column == kGroupColumn) {
        if (role != Qt::DisplayRole)
            return {};
        const QString text = column == 0 ? m_rows->name(f) : m_rows->groupType(f);
        const int shown = column == 0 ? kNameShown : kGroupShown;
        return text.size() > shown ? store::fitText(text, shown) : text;
    }
    const int type = (column - 1) / 2;
    if (type < 0 || type >= 4)
        return {};
    const RatingLook& look = (*m_rows->looks)[std::size_t(type)][f.codes[std::size_t(type)]];
    if (column == kTickColumn[type])
        return role == Qt::DisplayRole ? QVariant(look.tick) : QVariant();
    return descData(look, role);
}

// An invalid colour or a null icon gives an empty QVariant, so the view's default applies.
QVariant descData(const RatingLook& look, int role) {
    switch (role) {
    case Qt::DisplayRole:
        return look.desc;
    case Qt::ForegroundRole:
        return look.foreground.isValid() ? QVariant(look.foreground) : QVariant();
    case Qt::BackgroundRole:
        return look.background.isValid() ? QVariant(look.background) : QVariant();
    case ListModel::SelectedForegroundRole:
        return look.selectedForeground.isValid() ? QVariant(look.selectedForeground) : QVariant();
    case ListModel::SelectedBackgroundRole:
        return look.selectedBackground.isValid() ? QVariant(look.selectedBackground) : QVariant();
    case Qt::DecorationRole:
        return look.icon.isNull() ? QVariant() : QVariant(look.icon);
    default:
        return {};
    }
}

// `places` maps the exported rows onto rows of the snapshot, used only when `narrowed` is set;
// otherwise every row is exported in order.
FoodRowSource::FoodRowSource(std::shared_ptr<const FoodRows> rows, QVector<int> places, bool narrowed)
    : m_rows(std::move(rows)), m_places(std::move(places)), m_narrowed(narrowed) {}

qsizetype FoodRowSource::rowCount() const {
    return m_narrowed ? m_places.size() : m_rows->rows.size();
}

QStringList FoodRowSource::row(qsizetype index) const {
    // An index outside the exported rows gives an empty list.
    if (index < 0 || index >= rowCount())
        return {};
    return m_rows->exportCells(m_rows->rows.at(m_narrowed ? m_places.at(index) : index));
}

} // namespace nm::foods
