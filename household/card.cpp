/*
 * Works out what a member's card says and how each column breaks into pages, with no painting.
 * cardContent takes each food's code for the member's blood type, files Benefit and Avoid foods
 * into group sections through addTo, then orders the groups with sortGroups. columnEntries
 * flattens the sections into heading and food entries of height 0. The painter measures those
 * heights, and paginate then splits the entries into pages that each fit the given height.
 */
#include "card.h"

#include "store/sortkey.h"

#include <algorithm>

namespace nm::household {

QString cardPaperName(CardPaper paper) {
    return paper == CardPaper::A6 ? QStringLiteral("A6") : QStringLiteral("A4");
}

QString ungroupedHeading() {
    return QStringLiteral("Other foods");
}

QString continuedHeading(const QString& heading) {
    return QStringLiteral("%1 (continued)").arg(heading);
}

namespace {

// Searches the sections by exact group name, so a group's first food opens a new section. Sections
// therefore start in order of first appearance, and foods keep their input order.
void addTo(QVector<CardSection>& sections, const QString& group, const QString& food) {
    for (CardSection& s : sections) {
        if (s.group == group) {
            s.foods << food;
            return;
        }
    }
    sections.append({group, {food}});
}

void sortGroups(QVector<CardSection>& sections) {
    // The sort is stable, so groups that compare equal keep the order in which they first
    // appeared.
    std::stable_sort(sections.begin(), sections.end(), [](const CardSection& a, const CardSection& b) {
        // The foods without a group come last.
        if (a.group.isEmpty() != b.group.isEmpty())
            return b.group.isEmpty();
        return store::compareForSort(a.group, b.group) < 0;
    });
    // Renaming comes after sorting, so the ungrouped heading is placed by being blank, not by its
    // text.
    for (CardSection& s : sections) {
        if (s.group.isEmpty())
            s.group = ungroupedHeading();
    }
}

} // namespace

CardContent cardContent(const QString& memberName, BloodType type, const QVector<CardFood>& foods) {
    CardContent card;
    card.name = memberName;
    card.bloodLine = QStringLiteral("Blood type %1").arg(bloodTypeName(type));
    for (const CardFood& f : foods) {
        // Picks the one code for this blood type; a food with any code other than Benefit or Avoid
        // stays off the card.
        const std::uint8_t code = f.codes[std::size_t(index(type))];
        // Trimming makes a group of only spaces count as ungrouped, and puts " Fish" in the same
        // section as "Fish".
        const QString group = f.group.trimmed();
        if (code == rating::Benefit)
            addTo(card.benefit, group, f.name);
        else if (code == rating::Avoid)
            addTo(card.avoid, group, f.name);
    }
    sortGroups(card.benefit);
    sortGroups(card.avoid);
    return card;
}

QVector<CardEntry> columnEntries(const QVector<CardSection>& sections) {
    QVector<CardEntry> out;
    for (const CardSection& s : sections) {
        // Height 0: the painter fills in each height before paginate reads it.
        out.append({s.group, true, 0});
        for (const QString& f : s.foods)
            out.append({f, false, 0});
    }
    return out;
}

QVector<QVector<CardEntry>> paginate(const QVector<CardEntry>& entries, double pageHeight) {
    QVector<QVector<CardEntry>> pages;
    QVector<CardEntry> page;
    double used = 0;
    // Points into entries, which outlive the loop. While no heading has been seen it stays null,
    // so foods that come before any heading get no continued heading.
    const CardEntry* group = nullptr; // the heading of the group being laid out
    auto newPage = [&] {
        pages.append(page);
        page.clear();
        used = 0;
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const CardEntry& e = entries.at(i);
        if (e.heading) {
            group = &e;
            // The heading goes with its first food: both must fit, or both go to the next page.
            const double withNext =
                e.height +
                (i + 1 < entries.size() && !entries.at(i + 1).heading ? entries.at(i + 1).height : 0);
            // An empty page takes the heading even when it overflows, so every entry is placed and
            // the loop always moves on.
            if (!page.isEmpty() && used + withNext > pageHeight)
                newPage();
            page.append(e);
            used += e.height;
            continue;
        }
        // A page that holds only this group's heading keeps the food, however high: the heading stays
        // with it.
        const bool onlyHeading = page.size() == 1 && page.first().heading;
        // Example: a food of 150 on a 100-high page that holds only its heading stays there. Any
        // other food that overflows opens a new page, which starts with the continued heading at
        // the group heading's height.
        if (!page.isEmpty() && !onlyHeading && used + e.height > pageHeight) {
            newPage();
            if (group) {
                page.append({continuedHeading(group->text), true, group->height});
                used += group->height;
            }
        }
        page.append(e);
        used += e.height;
    }
    // The last page is added only when it holds something, so no entries give no pages.
    if (!page.isEmpty())
        pages.append(page);
    return pages;
}

} // namespace nm::household
