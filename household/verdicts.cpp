/*
 * Turns a recipe's ingredient lines into its verdict for each blood type, one explanation for each
 * household member, and the text of the detail pane. explainRecipe folds every line with the
 * header's foldLine, writes out the changed codes of each stale line, and then, for each member
 * rated Avoid or Neutral, names the ingredients whose counted code equals that verdict. detailText
 * puts the members' lines first, then the stale lines, each detail indented four blanks. Members
 * and their explanations are paired by position, so detailText must get the same member list, in
 * the same order, that explainRecipe was given.
 */
#include "verdicts.h"

namespace nm::household {

namespace {

// A code as the explanations name it.
QString codeText(std::uint8_t code) {
    // N/A is checked first and written as "N/A". A code with no word is shown by its number, so a
    // code 9 reads "code 9".
    if (code == rating::NotApplicable)
        return QStringLiteral("N/A");
    const QString word = ratingWord(code);
    return word.isEmpty() ? QStringLiteral("code %1").arg(code) : word;
}

} // namespace

QString Member::heading() const {
    // A member with no known blood type gets "?" instead of a type name.
    return QStringLiteral("%1 (%2)").arg(name, type ? bloodTypeName(*type) : QStringLiteral("?"));
}

// A member without a blood type never excludes a recipe, and an empty member list lets every
// recipe through.
bool noMemberMustAvoid(const RecipeVerdict& verdict, const QVector<Member>& members) {
    for (const Member& m : members) {
        if (m.type && verdict.of(*m.type) == rating::Avoid)
            return false;
    }
    return true;
}

QString decidingText(const QString& foodName, std::uint8_t code, BloodType type) {
    return QStringLiteral("%1: %2 for %3").arg(foodName, ratingWord(code), bloodTypeName(type));
}

QString missingFoodName() {
    return QStringLiteral("(ingredient without a food)");
}

QString staleMark() {
    return QStringLiteral("ratings out of date");
}

RecipeExplanation explainRecipe(const QVector<IngredientLine>& lines, const QVector<Member>& members) {
    RecipeExplanation out;
    for (const IngredientLine& line : lines) {
        // The line is folded in before the stale check, so stale lines count toward the verdict as
        // well.
        foldLine(out.verdict, line.current, line.copied, line.foodFound);
        // isStale is false for a line whose food is gone, so such a line is never listed here.
        if (!isStale(line.current, line.copied, line.foodFound))
            continue;
        QStringList changes;
        for (BloodType t : kBloodTypes) {
            const std::uint8_t now = line.current[std::size_t(index(t))];
            const std::uint8_t was = line.copied[std::size_t(index(t))];
            // Only the blood types whose code changed are listed. Avoid now and Neutral before for
            // B gives "now Avoid for B (was Neutral)".
            if (now != was)
                changes << QStringLiteral("now %1 for %2 (was %3)")
                               .arg(codeText(now), bloodTypeName(t), codeText(was));
        }
        out.staleLines << QStringLiteral("%1: %2").arg(line.foodName, changes.join(QStringLiteral("; ")));
    }
    for (const Member& m : members) {
        MemberExplanation e;
        // A member without a type keeps verdict 0 and an empty deciding list.
        if (m.type) {
            const BloodType t = *m.type;
            e.verdict = out.verdict.of(t);
            // A Benefit verdict, or 0, gets no deciding list.
            if (e.verdict == rating::Avoid || e.verdict == rating::Neutral) {
                for (const IngredientLine& line : lines) {
                    // The same codes foldLine counted, so the named lines are exactly those that
                    // produced the verdict.
                    const BloodCodes& codes = countedCodes(line.current, line.copied, line.foodFound);
                    if (codes[std::size_t(index(t))] != e.verdict)
                        continue;
                    const QString text =
                        decidingText(line.foodFound ? line.foodName : missingFoodName(), e.verdict, t);
                    // Two lines of the same food with the same code give one text, kept at the
                    // place of the first.
                    if (!e.deciding.contains(text))
                        e.deciding << text;
                }
            }
        }
        out.members << e;
    }
    return out;
}

QString detailText(const RecipeExplanation& explanation, const QVector<Member>& members) {
    QStringList lines;
    const QString indent = QStringLiteral("    ");
    // Pairing stops at the shorter of the two lists.
    for (int i = 0; i < members.size() && i < explanation.members.size(); ++i) {
        const Member& m = members.at(i);
        const MemberExplanation& e = explanation.members.at(i);
        if (!m.type) {
            lines << QStringLiteral("%1: no blood type chosen").arg(m.heading());
            continue;
        }
        // A verdict of 0 means no line had a rating for this type, for example when every line is
        // N/A or there are no lines.
        if (e.verdict == 0) {
            lines << QStringLiteral("%1: no ingredient is rated for %2")
                         .arg(m.heading(), bloodTypeName(*m.type));
            continue;
        }
        lines << QStringLiteral("%1: %2").arg(m.heading(), ratingWord(e.verdict));
        for (const QString& d : e.deciding)
            lines << indent + d;
    }
    if (!explanation.staleLines.isEmpty()) {
        lines << QStringLiteral("Ratings out of date: foods rated again since they were chosen");
        for (const QString& s : explanation.staleLines)
            lines << indent + s;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace nm::household
