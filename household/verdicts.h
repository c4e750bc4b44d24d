#pragma once
// Which dishes suit the household: a member's rating of a recipe is the worst rating that any of its
// ingredients' foods has now for the member's blood type (Avoid worse than Neutral worse than Benefit,
// N/A not counted), the same rule the recipe form folds its stored copies by. An ingredient whose copy of
// its food's ratings differs from the food's ratings now makes the recipe's stored ratings out of date.
// No widgets and no store here, so tables of cases can test it all.

#include "store/ratings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

namespace nm::household {

struct Member {
    qint32 id = 0;
    QString name;
    std::optional<BloodType> type; // none when the record holds no blood type the program knows

    // The member's column heading: "Anna (O)", or "Anna (?)" without a blood type.
    QString heading() const;
};

// One recipe's verdict for all four blood types.
struct RecipeVerdict {
    // By BloodType index: rating::Avoid, Neutral or Benefit, or 0 when no ingredient is rated.
    std::array<std::uint8_t, 4> worst{};
    bool stale = false;

    std::uint8_t of(BloodType t) const { return worst[std::size_t(index(t))]; }
    bool operator==(const RecipeVerdict&) const = default;
};

// The ratings an ingredient counts with: its food's ratings now, or, when the food no longer exists,
// the copy it keeps (the only ratings left for it).
inline const BloodCodes& countedCodes(const BloodCodes& current, const BloodCodes& copied, bool foodFound) {
    return foodFound ? current : copied;
}

// An ingredient whose food still exists and was rated otherwise since it was chosen.
inline bool isStale(const BloodCodes& current, const BloodCodes& copied, bool foodFound) {
    return foodFound && current != copied;
}

// The worse of the verdict so far and one more code. Codes that are no rating (N/A, or a value no form
// writes) leave the verdict as it is.
inline std::uint8_t worse(std::uint8_t verdict, std::uint8_t code) {
    // How bad a code is, the lower the worse; no rating (0, N/A or an unknown value) ranks last. A
    // lookup instead of comparisons: this runs four times for every ingredient line of every recipe.
    static constexpr std::array<std::uint8_t, 256> rank = [] {
        std::array<std::uint8_t, 256> r{};
        r.fill(0xFF);
        for (const std::uint8_t c : {rating::Avoid, rating::Neutral, rating::Benefit})
            r[c] = c;
        return r;
    }();
    return rank[code] < rank[verdict] ? code : verdict;
}

// Adds one ingredient line to a recipe's verdict.
inline void foldLine(RecipeVerdict& v, const BloodCodes& current, const BloodCodes& copied, bool foodFound) {
    const BloodCodes& codes = countedCodes(current, copied, foodFound);
    for (std::size_t i = 0; i < v.worst.size(); ++i)
        v.worst[i] = worse(v.worst[i], codes[i]);
    if (isStale(current, copied, foodFound))
        v.stale = true;
}

// Values by record ID: a plain array while the IDs are dense, as auto-numbering keeps them, so that tens
// of thousands of lookups find their value without hashing; IDs far beyond go to a hash.
template <class T> class ById {
public:
    // The value of the ID, made blank when there is none yet.
    T& operator[](qint32 id) {
        if (id > 0 && id <= kDenseLimit) {
            const auto i = static_cast<std::size_t>(id);
            if (i >= m_dense.size())
                grow(std::max(i + 1, m_dense.size() * 2));
            if (!m_has[i]) {
                m_has[i] = true;
                ++m_count;
            }
            return m_dense[i];
        }
        if (!m_sparse.contains(id))
            ++m_count;
        return m_sparse[id];
    }
    const T* find(qint32 id) const {
        if (id > 0 && id <= kDenseLimit) {
            const auto i = static_cast<std::size_t>(id);
            return i < m_dense.size() && m_has[i] ? &m_dense[i] : nullptr;
        }
        const auto it = m_sparse.constFind(id);
        return it == m_sparse.constEnd() ? nullptr : &it.value();
    }
    qsizetype size() const { return m_count; }
    // Makes room at once for the IDs up to `id`, so that filling them in does not grow the table again
    // and again.
    void reserveIds(qint32 id) {
        if (id > 0 && id <= kDenseLimit && static_cast<std::size_t>(id) >= m_dense.size())
            grow(static_cast<std::size_t>(id) + 1);
    }
    void clear() {
        m_dense.clear();
        m_has.clear();
        m_sparse.clear();
        m_count = 0;
    }

private:
    void grow(std::size_t size) {
        m_dense.resize(size);
        m_has.resize(size);
    }

    static constexpr qint32 kDenseLimit = 1 << 22;
    std::vector<T> m_dense;
    std::vector<std::uint8_t> m_has; // bytes rather than bits: looked up for every ingredient line
    QHash<qint32, T> m_sparse;
    qsizetype m_count = 0;
};

using VerdictTable = ById<RecipeVerdict>;

// The switch "only recipes no member must avoid".
bool noMemberMustAvoid(const RecipeVerdict& verdict, const QVector<Member>& members);

// An ingredient line of one recipe, for the explanations.
struct IngredientLine {
    QString foodName;
    bool foodFound = true;
    BloodCodes current{}; // the food's ratings now
    BloodCodes copied{};  // the ratings the line keeps
};

// "Wheat bread: Avoid for B".
QString decidingText(const QString& foodName, std::uint8_t code, BloodType type);
// What a line without a food is called in the explanations.
QString missingFoodName();

struct MemberExplanation {
    std::uint8_t verdict = 0;
    QStringList deciding; // for Avoid and Neutral: each ingredient that decides it, once, in line order
};

struct RecipeExplanation {
    RecipeVerdict verdict;
    QVector<MemberExplanation> members; // in the order of the members given
    QStringList staleLines;             // "Wheat bread: now Avoid for B (was Neutral)", in line order
};

RecipeExplanation explainRecipe(const QVector<IngredientLine>& lines, const QVector<Member>& members);

// The detail pane's text for one recipe.
QString detailText(const RecipeExplanation& explanation, const QVector<Member>& members);

// The mark of a recipe whose stored ratings are out of date.
QString staleMark();

} // namespace nm::household
