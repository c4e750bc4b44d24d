#pragma once
// Recipes out to a JSON file and back in. The file uses the schema.org Recipe vocabulary, so other
// recipe programs read it: name, description (the summary), recipeIngredient (one line of text per
// ingredient) and recipeInstructions (the method). What that vocabulary has no place for, each line's
// food, quantity, notes and the food's ratings, goes in "nutrimapIngredientLines", so a file written
// here comes back exactly. Files of other programs are read in the shapes they use: one Recipe, an
// array, a "@graph"; ingredients as plain lines; instructions as text, lines or HowToStep objects.
//
// Nothing here knows widgets: the windows and the command-line tool share it.

#include "store/datastore.h"
#include "store/ratings.h"
#include "store/result.h"

#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace nm::recipes::exchange {

struct Line {
    QString food; // empty: a line without a food
    QString quantity;
    QString notes;
    std::optional<BloodCodes> codes; // the food's ratings as the file gives them (files of ours)
    bool operator==(const Line&) const = default;
};

struct Recipe {
    QString name;
    QString summary;
    QString method;
    QList<Line> lines;
    bool operator==(const Recipe&) const = default;
};

// Every recipe of the store with its lines in the order they were added.
store::Result readRecipes(store::DataStore& store, QList<Recipe>& recipes);
QByteArray toJson(const QList<Recipe>& recipes);
// Writes every recipe to `path`; a failure at any byte leaves an older file whole.
store::Result exportRecipes(store::DataStore& store, const QString& path, int* count = nullptr);

// Reads a file's recipes; the error says in words what is wrong with the file.
bool parseJson(const QByteArray& bytes, QList<Recipe>& recipes, QString& error);
// One line of text as other programs write it ("2 cups basmati rice, rinsed") taken apart into
// quantity, food and notes.
Line lineFromText(const QString& text);

// A food name no stored food has (case and accents ignored), with the lines that name it.
struct Unmatched {
    QString food;
    int lines = 0;
};

// What an import will do, worked out before anything is stored.
struct ImportPlan {
    QList<Recipe> recipes;
    QList<Unmatched> unmatched; // in the order they first appear
    QStringList errors;         // texts too long for their fields; the import stores nothing while any
};
store::Result planImport(store::DataStore& store, const QList<Recipe>& recipes, ImportPlan& plan);

enum class Choice { AddFood, KeepWithoutFood };
// Stores the plan's recipes in one transaction. `choices` holds one choice per unmatched food, in the
// plan's order: the food is added (with the ratings the file gives, else none), or its lines are kept
// without a food, the name going into the line's notes. Every line that names a stored food takes that
// food's ratings, as the ingredient form does, and each recipe's ratings are worked out from its lines
// as the recipe form does.
store::Result applyImport(store::DataStore& store, const ImportPlan& plan, const QList<Choice>& choices,
                          int* recipesStored = nullptr);

// The folded form names are matched in: case and accents ignored, blanks at the ends dropped.
QString matchKey(const QString& name);

} // namespace nm::recipes::exchange
