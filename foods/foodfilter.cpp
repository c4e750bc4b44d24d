/*
 * Turns the eight filter boxes into a FoodFilter: the description line and the filter expression.
 * The description grows piece by piece, with trailing blanks stripped after each piece. The
 * expression names each blood type's rating field in an order set by the mask of ticked types. It
 * is built only when one or two ratings are ticked; with none or all three, the expression stays
 * empty, which means no filter.
 */
#include "foodfilter.h"

#include <array>
#include <utility>

namespace nm::foods {

namespace {

// Only trailing ' ' characters go; tabs and leading blanks stay, and an empty string stays empty.
QString clipped(QString s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

constexpr int kO = FilterBoxes::kO, kA = FilterBoxes::kA, kB = FilterBoxes::kB, kAB = FilterBoxes::kAB;

// Linear search over kBloodTypes; a value matching no single type's bit gives an empty name.
QString bloodName(int bit) {
    for (BloodType t : kBloodTypes) {
        if (bloodBit(t) == bit)
            return bloodTypeName(t);
    }
    return {};
}

// Terms of the expression come in a fixed order per set of ticked blood types; the order does not
// change which foods pass, but the expression text (shown nowhere, yet compared by tests and exports)
// keeps it.
const std::array<QList<int>, 16>& orderOneRating() {
    // Indexed by the blood mask 0..15: mask 6 (A and B ticked) gives {kA, kB}; masks 0 and 15 both
    // name all four.
    static const std::array<QList<int>, 16> order = {{
        {kO, kAB, kB, kA}, // none ticked: all four
        {kO},
        {kA},
        {kO, kA},
        {kB},
        {kO, kB},
        {kA, kB},
        {kA, kB, kO},
        {kAB},
        {kO, kAB},
        {kA, kAB},
        {kA, kAB, kO},
        {kB, kAB},
        {kB, kAB, kO},
        {kAB, kB, kA},
        {kO, kAB, kB, kA},
    }};
    return order;
}

} // namespace

// orBox stays 0, so a window opened this way joins with AND.
FilterBoxes FilterBoxes::allTicked() {
    FilterBoxes b;
    b.fa = kA;
    b.fb = kB;
    b.fab = kAB;
    b.fo = kO;
    b.fbenefit = kBenefit;
    b.fneutral = kNeutral;
    b.favoid = kAvoid;
    return b;
}

// An unmatched bit gives just the prefix, since bloodName returns empty then.
QString filterFieldName(int bloodBit) {
    return QStringLiteral("FOO:Blood") + bloodName(bloodBit);
}

QList<int> expressionFieldOrder(int bloodMask, int ratingsTicked) {
    // Only the low four bits count, so stray higher bits do not index past the table.
    const int mask = bloodMask & 15;
    // Two ratings with no or every blood type ticked take their own fixed order instead of the
    // table's.
    if ((mask == 0 || mask == 15) && ratingsTicked == 2)
        return {kAB, kB, kA, kO};
    return orderOneRating()[static_cast<std::size_t>(mask)];
}

QString clearedFilterDescription() {
    return QStringLiteral("No Filter");
}

QString describeSearch(const QString& description, const QString& text) {
    if (text.isEmpty())
        return description;
    return description + QStringLiteral("; containing \"") + text + QLatin1Char('"');
}

FoodFilter buildFoodFilter(const FilterBoxes& boxes) {
    const int bloodMask = boxes.bloodMask();
    const int ratingMask = boxes.ratingMask();
    FoodFilter f;

    // Description: rating part, ", ", then the ticked blood types joined by the join word; every
    // piece is taken without its trailing blanks, which is what leaves "Benefit," with no type ticked.
    QString part;
    // Set only when nothing at all is ticked; the rating loop below then adds nothing.
    if (bloodMask == 0 && ratingMask == 0)
        part = QStringLiteral("No Filter");
    // Rating words are joined with " + " in Benefit, Neutral, Avoid order, whichever boxes are
    // ticked.
    const std::pair<std::uint8_t, std::uint8_t> ratingBoxes[] = {
        {boxes.fbenefit, rating::Benefit}, {boxes.fneutral, rating::Neutral}, {boxes.favoid, rating::Avoid}};
    for (const auto& [ticked, code] : ratingBoxes) {
        if (ticked)
            part = part.isEmpty() ? ratingWord(code) : part + QStringLiteral(" + ") + ratingWord(code);
    }

    const QString join = boxes.orBox ? QStringLiteral("OR") : QStringLiteral("AND");
    // Trace with Benefit, O and A ticked and AND: "Benefit," then "Benefit, O", then "Benefit, O
    // AND", then "Benefit, O AND A".
    QString desc = clipped(part + QStringLiteral(", "));
    bool first = true;
    for (int bit : {kO, kA, kB, kAB}) {
        if (!(bloodMask & bit))
            continue;
        if (!first)
            desc = clipped(desc + QLatin1Char(' ') + join + QLatin1Char(' '));
        desc = clipped(desc + QLatin1Char(' ') + bloodName(bit));
        first = false;
    }
    // With all three ratings ticked, "All" replaces the whole description, whatever blood types
    // are ticked.
    if (ratingMask == 7)
        desc = QStringLiteral("All");
    f.description = desc.left(kFilterDescriptionWidth);
    f.joinWord = join;

    // Expression.
    QList<int> codes;
    // The codes are collected in a fixed order, so codes[0] and codes[1] below do not depend on
    // box order.
    for (int code : {rating::Benefit, rating::Neutral, rating::Avoid})
        if (ratingMask & code)
            codes << code;
    // With zero or three ratings ticked, the expression is left empty.
    if (codes.size() == 1 || codes.size() == 2) {
        QStringList terms;
        for (int bit : expressionFieldOrder(bloodMask, int(codes.size()))) {
            const QString field = filterFieldName(bit);
            // One rating gives terms like "FOO:BloodO = code", joined and wrapped in one pair of
            // parentheses; two ratings put parentheses around each term instead.
            if (codes.size() == 1)
                terms << field + QStringLiteral(" = ") + QString::number(codes[0]);
            else
                terms << QStringLiteral("(%1 = %2 OR %1 = %3)").arg(field).arg(codes[0]).arg(codes[1]);
        }
        QString expr = terms.join(QLatin1Char(' ') + join + QLatin1Char(' '));
        if (codes.size() == 1)
            expr = QLatin1Char('(') + expr + QLatin1Char(')');
        f.expression = expr.left(kFilterExpressionWidth);
    }
    return f;
}

} // namespace nm::foods
