#pragma once
// What the household windows read from and write to the store: the members, every recipe's verdict in
// one grouped read, one recipe's lines for its explanation, the foods of a member's card, and "Update
// from foods".

#include "card.h"
#include "verdicts.h"

#include "store/datastore.h"
#include "store/ratingscan.h"
#include "store/readonlyfile.h"
#include "store/result.h"

#include <functional>
#include <future>
#include <optional>
#include <QVector>
#include <thread>
#include <vector>

namespace nm::household {

// The members with a name, in name order.
store::Result readMembers(store::DataStore& store, QVector<Member>& out);

// The inputs of every recipe's verdict, kept between refreshes: each food's ratings and each recipe's
// ingredient lines, each read in one pass over its file. A refresh reads again only the file that
// changed since, so coming back after a food was rated again reads the foods and not every line of
// every recipe.
class RecipeRatings {
public:
    // Reads the foods when Food changed since the last read, the lines when RecepieIng did or when
    // `linesWritten` says this session wrote lines itself (its own writes change no change count).
    store::Result refresh(store::DataStore& store, bool linesWritten = false);
    // The two halves of a refresh, which may run on different stores and threads, though not at once on
    // the same half. A half that fails keeps nothing of its file; when either fails, clear() both:
    // half of what was read would give verdicts that look right and are not.
    store::Result refreshFoods(store::DataStore& store);
    store::Result refreshLines(store::DataStore& store, bool linesWritten);
    // The two halves through their files opened read-only, on a thread of their own.
    store::Result refreshFoods(store::ReadOnlyFile& file);
    store::Result refreshLines(store::ReadOnlyFile& file, bool linesWritten);
    void clear();
    // Every recipe's verdict, by recipe ID, from what was read; a recipe without lines has none.
    void verdicts(VerdictTable& out) const;

private:
    using Line = store::LineRating;
    // What was read, and the change count it was read at, by the store or file that read it: change
    // counts of different connections cannot be compared.
    struct Seen {
        const void* reader = nullptr;
        qint64 count = 0;
        bool operator==(const Seen&) const = default;
    };
    store::Result readFoods(const store::Result& opened, const Seen& seen,
                            const std::function<store::Result(std::vector<store::FoodRating>&)>& read);
    store::Result readLines(const store::Result& opened, const Seen& seen, bool linesWritten,
                            const std::function<store::Result()>& read);
    ById<BloodCodes> m_foods;
    std::vector<Line> m_lines;
    std::optional<Seen> m_foodsSeen;
    std::optional<Seen> m_linesSeen;
};

// Reads the ingredient lines and then the foods on a thread of its own, each through a read-only
// connection of its own, and works out every recipe's verdict from them, while the window reads and
// shows everything else. The window's own session has opened and checked both files before; when
// anything here fails, that half counts as not read and the window reads it itself, where failures reach
// the user.
class VerdictReader {
public:
    explicit VerdictReader(const QString& directory);
    ~VerdictReader();
    VerdictReader(const VerdictReader&) = delete;
    VerdictReader& operator=(const VerdictReader&) = delete;

    // Starts refreshing `ratings`, which nothing else touches until finish(). `done` is called on the
    // reader's thread once the result is ready. With `foodsOpenedLater`, the foods are read once
    // foodsOpened() says the window's session has opened their file.
    void start(RecipeRatings& ratings, bool linesWritten, std::function<void()> done = {},
               bool foodsOpenedLater = false);
    void foodsOpened(bool opened);
    struct Outcome {
        bool linesRead = false;
        bool foodsRead = false;
    };
    // Waits for the read to end. When both halves were read, `verdicts` (if given) takes every recipe's
    // verdict from them.
    Outcome finish(VerdictTable* verdicts = nullptr);
    bool running() const { return m_running.valid(); }

private:
    store::ReadOnlyFile m_lines;
    store::ReadOnlyFile m_foods;
    VerdictTable m_verdicts;
    std::promise<bool> m_foodsOpened;
    bool m_foodsToldOpened = true;
    std::thread m_thread;
    std::future<Outcome> m_running;
};

// Every recipe's verdict read afresh from both files.
store::Result readVerdicts(store::DataStore& store, VerdictTable& out);

// The verdicts of a few recipes, read through their keys: the same as the ones worked out from every
// line and food read at the same moment. A recipe without lines has none.
store::Result readSomeVerdicts(store::DataStore& store, const std::vector<qint32>& recipes,
                               VerdictTable& out);

// One recipe's ingredient lines with their foods, in the order of its ingredient list.
store::Result readRecipeLines(store::DataStore& store, qint32 recipe, QVector<IngredientLine>& out);

// The foods rated Benefit or Avoid for the blood type, in name order, with their group's name.
store::Result readCardFoods(store::DataStore& store, BloodType type, QVector<CardFood>& out);

// "Update from foods", in one transaction: every ingredient line of the recipe whose food was rated
// otherwise since it was chosen takes the food's ratings now and the Benefit, Neutral and Avoid texts
// made from them; then the recipe's four rating words are derived from all its lines, as the recipe form
// derives them, and stored. On any failure nothing is changed.
store::Result updateFromFoods(store::DataStore& store, qint32 recipe);

} // namespace nm::household
