#pragma once
// The pocket card of one member: the foods that are a Benefit and the foods to Avoid for the member's
// blood type, by food group, in two columns under the member's name and blood type; laid out on A6 or
// A4 and continued on further pages when the foods do not fit on one. What the card says and how it
// breaks into pages is worked out here without any painting, so tables of cases can test it.

#include "store/ratings.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace nm::household {

enum class CardPaper { A6, A4 };
QString cardPaperName(CardPaper paper); // "A6", "A4"

struct CardFood {
    QString group; // the food group's name; blank when the food has none
    QString name;
    BloodCodes codes{};
};

struct CardSection {
    QString group;
    QStringList foods;
    bool operator==(const CardSection&) const = default;
};

struct CardContent {
    QString name;      // the member's name
    QString bloodLine; // "Blood type O"
    QVector<CardSection> benefit;
    QVector<CardSection> avoid;
};

// The heading of the foods that have no group, listed after every named group.
QString ungroupedHeading();

// Sorts the member's Benefit and Avoid foods into their groups: groups in name order (case ignored),
// foods within a group in the order given.
CardContent cardContent(const QString& memberName, BloodType type, const QVector<CardFood>& foods);

// One line of a column as laid out: a group heading or a food, with the height it takes.
struct CardEntry {
    QString text;
    bool heading = false;
    double height = 0;
    bool operator==(const CardEntry&) const = default;
};

// A column's entries before measuring: each group's heading, then its foods.
QVector<CardEntry> columnEntries(const QVector<CardSection>& sections);

// The heading repeated at the top of a page when its group goes on from the page before.
QString continuedHeading(const QString& heading);

// Splits a column into pages of at most `pageHeight`. A heading never stands last on a page; a group
// that goes on over a page break starts the next page with its heading again (continuedHeading, as
// high as the heading). An entry higher than a page gets a page of its own, so the split always ends.
QVector<QVector<CardEntry>> paginate(const QVector<CardEntry>& entries, double pageHeight);

} // namespace nm::household
