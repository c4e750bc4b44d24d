/*
 * Implements the nutrimap-data command line. run splits the arguments into option names (taken
 * from "--x") and words, picks the command whose word list is the longest prefix of the words,
 * checks the argument count and the options against that entry, and calls its handler. Each
 * handler works on the table files of c.directory, prints results on c.out and problems on c.err,
 * and returns an exit status. import dispatches once more, by file suffix, to an entry of
 * importers(). The same two tables also build helpText, so the usage text and the checks always
 * agree.
 */
#include "commands.h"

#include "foods/foodimport.h"
#include "platform/counted.h"
#include "recipes/recipejson.h"
#include "store/backup.h"
#include "store/datastore.h"
#include "store/messenger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nm::tools {

namespace {

// Messages of the store, told on the terminal: questions are answered on standard input.
class TerminalMessenger : public store::Messenger {
public:
    // Shows store messages on standard error as "title: text". fatal also sets a flag, so a
    // command can see that the store failed even when the call it made reported ok.
    explicit TerminalMessenger(Context& c) : m_c(c) {}
    void notice(const QString& title, const QString& text) override {
        m_c.err << title << QStringLiteral(": ") << text << Qt::endl;
    }
    // The prompt is flushed before reading, so it appears before the wait. Only "y" or "yes", in
    // any case, counts as yes; an empty line or end of input gives no.
    bool askYesNo(const QString& title, const QString& text) override {
        m_c.err << title << QStringLiteral(": ") << text << QStringLiteral(" [y/N] ") << Qt::flush;
        const QString answer = m_c.in.readLine().trimmed();
        return answer.compare(QStringLiteral("y"), Qt::CaseInsensitive) == 0 ||
               answer.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0;
    }
    void fatal(const QString& title, const QString& text) override {
        m_c.err << title << QStringLiteral(": ") << text << Qt::endl;
        m_failed = true;
    }
    bool failed() const { return m_failed; }

private:
    Context& m_c;
    bool m_failed = false;
};

// For example fail(c, "backup", "expects [FILE]", Usage) prints "nutrimap-data: backup: expects
// [FILE]" and returns Usage. The default status is Failed, which the help lists as 3.
int fail(Context& c, const QString& command, const QString& text, int status = Failed) {
    c.err << QStringLiteral("nutrimap-data: %1: %2").arg(command, text) << Qt::endl;
    return status;
}

// Relative names are resolved against c.directory rather than the process's working directory;
// absolute paths come back unchanged.
QString absolute(const Context& c, const QString& file) {
    return QDir(c.directory).absoluteFilePath(file);
}

// The first arg pair fills %1 and %2, and the second call fills %3. The table name is left-aligned
// in 14 columns and the record count right-aligned in 8, so the rows line up.
void describe(Context& c, const QString& file, const store::backup::Contents& b) {
    c.out << QStringLiteral("Backup %1").arg(file) << Qt::endl;
    c.out << QStringLiteral("  made on %1 by Nutrimap %2 (backup format %3)")
                 .arg(b.made.toString(QStringLiteral("yyyy-MM-dd HH:mm")), b.programVersion)
                 .arg(b.formatVersion)
          << Qt::endl;
    for (const store::backup::TableImage& t : b.tables)
        c.out << QStringLiteral("  %1 %2 records").arg(t.fileName, -14).arg(t.rows, 8) << Qt::endl;
}

// With no FILE, freePath builds a name from the prefix and the current date and time in the data
// directory. write fills made with what it stored, and describe prints that; any failure, such as
// an existing target, ends with Failed.
int backupCommand(Context& c, const Invocation& inv) {
    const QString target = inv.arguments.isEmpty()
                               ? store::backup::freePath(c.directory, QStringLiteral("nutrimap-backup"),
                                                         QDateTime::currentDateTime())
                               : absolute(c, inv.arguments.at(0));
    store::backup::Contents made;
    const store::Result r = store::backup::write(c.directory, target, c.programVersion, &made);
    if (!r.ok())
        return fail(c, QStringLiteral("backup"), r.text);
    describe(c, target, made);
    return Done;
}

// The backup is read and described before the question, so the user sees what would replace the
// data. Any answer other than y or yes returns Failed with nothing changed; --yes skips the
// question.
int restoreCommand(Context& c, const Invocation& inv) {
    const QString file = absolute(c, inv.arguments.at(0));
    store::backup::Contents held;
    store::Result r = store::backup::read(file, held, false);
    if (!r.ok())
        return fail(c, QStringLiteral("restore"), r.text);
    describe(c, file, held);
    if (!inv.options.contains(QStringLiteral("yes"))) {
        c.err << QStringLiteral("Replace the data in %1 with this backup? The data there now is kept as a "
                                "backup of its own. [y/N] ")
                     .arg(c.directory)
              << Qt::flush;
        const QString answer = c.in.readLine().trimmed();
        if (answer.compare(QStringLiteral("y"), Qt::CaseInsensitive) != 0 &&
            answer.compare(QStringLiteral("yes"), Qt::CaseInsensitive) != 0)
            return fail(c, QStringLiteral("restore"), QStringLiteral("not confirmed; nothing was changed"));
    }
    TerminalMessenger messenger(c);
    store::backup::RestoreOutcome outcome;
    r = store::backup::restore(file, c.directory, c.programVersion, messenger, outcome);
    if (!r.ok())
        return fail(c, QStringLiteral("restore"), r.text,
                    r.code == store::ErrorCode::AccessDenied ? InUse : Failed);
    c.out << QStringLiteral("Restored. The data it replaced is kept in %1").arg(outcome.previousData)
          << Qt::endl;
    return Done;
}

// Every file is listed before the status is decided. Any damaged file gives DamageFound (1), while
// a failure of the check itself gives Failed.
int checkCommand(Context& c, const Invocation&) {
    QList<store::backup::FileCheck> results;
    const store::Result r = store::backup::check(c.directory, results);
    if (!r.ok())
        return fail(c, QStringLiteral("check"), r.text);
    bool damaged = false;
    for (const store::backup::FileCheck& f : results) {
        c.out << QStringLiteral("%1 %2").arg(f.fileName, -14).arg(f.state) << Qt::endl;
        damaged = damaged || f.damaged;
    }
    if (damaged) {
        c.err << QStringLiteral(
                     "nutrimap-data: check: damage found; Nutrimap repairs the keys of a damaged file "
                     "when it next opens it, keeping a copy of the file as it was")
              << Qt::endl;
        return DamageFound;
    }
    return Done;
}

// Success needs both an ok result and no fatal message, because the store can report trouble
// through the messenger alone. The file is named in the output as it was given, not as the
// absolute path.
int exportRecipesCommand(Context& c, const Invocation& inv) {
    TerminalMessenger messenger(c);
    store::DataStore st(messenger, c.directory);
    int count = 0;
    const store::Result r = recipes::exchange::exportRecipes(st, absolute(c, inv.arguments.at(0)), &count);
    if (!r.ok() || messenger.failed())
        return fail(c, QStringLiteral("export recipes"),
                    r.ok() ? QStringLiteral("the tables could not be read") : r.text);
    c.out << QStringLiteral("%1 written to %2")
                 .arg(platform::counted(count, "recipe", "recipes"))
                 .arg(inv.arguments.at(0))
          << Qt::endl;
    return Done;
}

// Steps run in order: read, parse, plan against the store, stop on plan errors, check the options,
// then apply. Every stop before applyImport reports that nothing was imported.
int importRecipes(Context& c, const QString& file, const Invocation& inv) {
    const QString command = QStringLiteral("import");
    QFile f(absolute(c, file));
    if (!f.open(QIODevice::ReadOnly))
        return fail(c, command, QStringLiteral("%1 could not be read: %2").arg(file, f.errorString()));
    QList<recipes::exchange::Recipe> found;
    QString error;
    if (!recipes::exchange::parseJson(f.readAll(), found, error))
        return fail(c, command, QStringLiteral("%1: %2").arg(file, error));
    TerminalMessenger messenger(c);
    store::DataStore st(messenger, c.directory);
    recipes::exchange::ImportPlan plan;
    store::Result r = recipes::exchange::planImport(st, found, plan);
    if (!r.ok())
        return fail(c, command, r.text);
    if (!plan.errors.isEmpty()) {
        for (const QString& e : plan.errors)
            c.err << e << Qt::endl;
        return fail(c, command, QStringLiteral("nothing was imported"));
    }
    const bool add = inv.options.contains(QStringLiteral("add-foods"));
    const bool keep = inv.options.contains(QStringLiteral("keep-lines"));
    // importCommand only checked that each option belongs to recipe imports, so both can arrive
    // here together.
    if (add && keep)
        return fail(c, command, QStringLiteral("give --add-foods or --keep-lines, not both"), Usage);
    // Ingredients naming no food, with no choice given, end in Usage. Each is listed with its line
    // count, such as "  Rice (1 line)".
    if (!plan.unmatched.isEmpty() && !add && !keep) {
        c.err << QStringLiteral("These ingredients name no food of yours:") << Qt::endl;
        for (const auto& u : plan.unmatched)
            c.err << QStringLiteral("  %1 (%2)").arg(u.food).arg(platform::counted(u.lines, "line", "lines"))
                  << Qt::endl;
        return fail(
            c, command,
            QStringLiteral("say --add-foods to add them as new foods, or --keep-lines to keep the lines "
                           "without a food; nothing was imported"),
            Usage);
    }
    // One choice per unmatched entry, all alike and in plan.unmatched order, so the list lines up
    // with the plan when applied.
    QList<recipes::exchange::Choice> choices;
    for (qsizetype i = 0; i < plan.unmatched.size(); ++i)
        choices << (add ? recipes::exchange::Choice::AddFood : recipes::exchange::Choice::KeepWithoutFood);
    int stored = 0;
    r = recipes::exchange::applyImport(st, plan, choices, &stored);
    if (!r.ok())
        return fail(c, command, QStringLiteral("%1; nothing was imported").arg(r.text));
    // With one recipe and one food added this reads "1 recipe imported, 1 food added".
    c.out << QStringLiteral("%1 imported").arg(platform::counted(stored, "recipe", "recipes"));
    if (!plan.unmatched.isEmpty())
        c.out << (add ? QStringLiteral(", %1 added")
                            .arg(platform::counted(plan.unmatched.size(), "food", "foods"))
                      : QStringLiteral(", %1 kept without a food")
                            .arg(platform::counted(plan.unmatched.size(), "ingredient name",
                                                   "ingredient names")));
    c.out << Qt::endl;
    return Done;
}

// exportAllFoods returns an empty string on success and the error text otherwise; the messenger
// flag is checked as for recipes.
int exportFoodsCommand(Context& c, const Invocation& inv) {
    TerminalMessenger messenger(c);
    store::DataStore st(messenger, c.directory);
    const QString failure = foods::exportAllFoods(st, absolute(c, inv.arguments.at(0)));
    if (!failure.isEmpty() || messenger.failed())
        return fail(c, QStringLiteral("export foods"),
                    failure.isEmpty() ? QStringLiteral("the tables could not be read") : failure);
    c.out << QStringLiteral("Every food written to %1").arg(inv.arguments.at(0)) << Qt::endl;
    return Done;
}

// Conflicting options are refused before the store is opened. Unknown columns only draw a warning,
// while row errors, each printed as "FILE: line N: reason", stop the import.
int importFoods(Context& c, const QString& file, const Invocation& inv) {
    const QString command = QStringLiteral("import");
    const bool update = inv.options.contains(QStringLiteral("update-same"));
    const bool skip = inv.options.contains(QStringLiteral("skip-same"));
    if (update && skip)
        return fail(c, command, QStringLiteral("give --update-same or --skip-same, not both"), Usage);
    TerminalMessenger messenger(c);
    store::DataStore st(messenger, c.directory);
    const foods::FoodImportPlan plan = foods::planFoodImport(st, absolute(c, file));
    if (!plan.ok())
        return fail(c, command,
                    plan.failure.isEmpty() ? QStringLiteral("the tables could not be read") : plan.failure);
    if (!plan.unknownColumns.isEmpty())
        c.err << QStringLiteral("Columns left out: %1").arg(plan.unknownColumns.join(QStringLiteral(", ")))
              << Qt::endl;
    // A script gets all of its rows or none: rows the import cannot take stop it.
    if (!plan.errors.isEmpty()) {
        for (const foods::FoodImportError& e : plan.errors)
            c.err << QStringLiteral("%1: line %2: %3").arg(file).arg(e.line).arg(e.reason) << Qt::endl;
        return fail(c, command,
                    QStringLiteral("%1 cannot be imported; nothing was imported")
                        .arg(platform::counted(plan.errors.size(), "row", "rows")));
    }
    // Counts the planned rows that would update a same-named food. With neither option the message
    // agrees with the count; for 1 it reads "1 food of the file has the name of a food you have;
    // say --update-same to update it or --skip-same to keep it as it is".
    const int same = plan.count(foods::ImportAction::Update, foods::SameName::Update);
    if (same > 0 && !update && !skip)
        return fail(c, command,
                    QStringLiteral("%1 of the file %2 the name of a food you have; say --update-same to "
                                   "update %3 or --skip-same to keep %3 as %4; nothing was imported")
                        .arg(platform::counted(same, "food", "foods"))
                        .arg(QLatin1String(same == 1 ? "has" : "have"))
                        .arg(QLatin1String(same == 1 ? "it" : "them"))
                        .arg(QLatin1String(same == 1 ? "it is" : "they are")),
                    Usage);
    // Without --skip-same, Update is passed. When no option was given, same is 0, so no existing
    // food is affected.
    const foods::FoodImportResult result =
        foods::applyFoodImport(st, plan, skip ? foods::SameName::Skip : foods::SameName::Update);
    if (!result.ok)
        return fail(c, command, QStringLiteral("%1 Nothing was imported.").arg(result.failure));
    // Two skipped foods give, for example, "0 foods added, 0 updated, 2 kept as they were, 0
    // groups created".
    c.out << QStringLiteral("%1 added, %2 updated, %3 kept as %4 %5, %6 created")
                 .arg(platform::counted(result.added, "food", "foods"))
                 .arg(result.updated)
                 .arg(result.skipped)
                 .arg(QLatin1String(result.skipped == 1 ? "it" : "they"))
                 .arg(QLatin1String(result.skipped == 1 ? "was" : "were"))
                 .arg(platform::counted(result.groupsCreated, "group", "groups"))
          << Qt::endl;
    return Done;
}

// The suffix is lowercased, so "F.CSV" finds the csv importer, and the options are checked against
// that importer's own list. known holds the suffixes passed over; for "foods.txt" none matches, so
// the message lists every type, and an empty suffix reads "(no suffix)".
int importCommand(Context& c, const Invocation& inv) {
    const QString file = inv.arguments.at(0);
    const QString suffix = QFileInfo(file).suffix().toLower();
    QStringList known;
    for (const Importer& imp : importers()) {
        if (imp.suffixes.contains(suffix)) {
            for (const QString& o : inv.options) {
                if (!imp.options.contains(o))
                    return fail(c, QStringLiteral("import"),
                                QStringLiteral("--%1 is not an option for %2").arg(o, imp.what), Usage);
            }
            return imp.run(c, file, inv);
        }
        for (const QString& s : imp.suffixes)
            known << QStringLiteral(".%1 (%2)").arg(s, imp.what);
    }
    return fail(
        c, QStringLiteral("import"),
        QStringLiteral("files of type %1 are not supported by this build of nutrimap-data; it imports %2")
            .arg(suffix.isEmpty() ? QStringLiteral("(no suffix)") : QLatin1Char('.') + suffix,
                 known.join(QStringLiteral(", "))),
        Usage);
}

} // namespace

// Each entry gives the command words, the argument text for usage, the fewest and most arguments,
// the allowed option names without "--", the summary and the handler. import allows all four
// import options here, and importCommand narrows them by file type.
QList<Command> commands() {
    return {
        {{QStringLiteral("backup")},
         QStringLiteral("[FILE]"),
         0,
         1,
         {},
         QStringLiteral(
             "Back up every table file into FILE (default: nutrimap-backup-DATE-TIME.sqlite here)"),
         backupCommand},
        {{QStringLiteral("restore")},
         QStringLiteral("FILE"),
         1,
         1,
         {QStringLiteral("yes")},
         QStringLiteral("Show what backup FILE holds and, once confirmed (or with --yes), put it in place of "
                        "the data, keeping the data it replaces as a backup"),
         restoreCommand},
        {{QStringLiteral("check")},
         QString(),
         0,
         0,
         {},
         QStringLiteral("Check every table file, its records and its keys, changing nothing"),
         checkCommand},
        {{QStringLiteral("export"), QStringLiteral("recipes")},
         QStringLiteral("FILE"),
         1,
         1,
         {},
         QStringLiteral("Write every recipe to the JSON file FILE (schema.org Recipe)"),
         exportRecipesCommand},
        {{QStringLiteral("export"), QStringLiteral("foods")},
         QStringLiteral("FILE"),
         1,
         1,
         {},
         QStringLiteral("Write every food with its group, ratings and notes to FILE (.csv or .xlsx)"),
         exportFoodsCommand},
        {{QStringLiteral("import")},
         QStringLiteral("FILE"),
         1,
         1,
         {QStringLiteral("add-foods"), QStringLiteral("keep-lines"), QStringLiteral("update-same"),
          QStringLiteral("skip-same")},
         QStringLiteral("Import FILE by its type (see below)"),
         importCommand},
    };
}

// Suffixes are written lowercase and without the dot, to match importCommand. Each entry lists the
// options valid for that type, and its note appears in the help.
QList<Importer> importers() {
    return {
        {{QStringLiteral("json")},
         QStringLiteral("recipes"),
         {QStringLiteral("add-foods"), QStringLiteral("keep-lines")},
         QStringLiteral("ingredients that name no food: --add-foods adds them as foods, --keep-lines keeps "
                        "the lines without a food"),
         importRecipes},
        {{QStringLiteral("csv"), QStringLiteral("xlsx")},
         QStringLiteral("foods"),
         {QStringLiteral("update-same"), QStringLiteral("skip-same")},
         QStringLiteral("foods with the name of one you have: --update-same updates them, --skip-same keeps "
                        "yours as they are; a row in error imports nothing"),
         importFoods},
    };
}

// Built from commands() and importers(), so a new entry shows up in the help with no further
// change. For example, the import line reads "import FILE [--add-foods] [--keep-lines]
// [--update-same] [--skip-same]".
QString helpText() {
    QString t;
    QTextStream s(&t);
    s << "Usage: nutrimap-data COMMAND [ARGUMENTS]\n"
         "Works on the Nutrimap data (the table files) of the current directory.\n\n"
         "Commands:\n";
    for (const Command& c : commands()) {
        QString usage = c.words.join(QLatin1Char(' '));
        if (!c.arguments.isEmpty())
            usage += QLatin1Char(' ') + c.arguments;
        for (const QString& o : c.options)
            usage += QStringLiteral(" [--%1]").arg(o);
        s << "  " << usage << "\n      " << c.summary << "\n";
    }
    s << "  --help\n      Show this text\n\n"
         "import takes these file types:\n";
    for (const Importer& i : importers())
        s << "  ." << i.suffixes.join(QStringLiteral(", .")) << "  " << i.what << " (" << i.note << ")\n";
    s << "\nExit status:\n"
         "  0  done\n"
         "  1  check found a damaged table file\n"
         "  2  the command line is wrong, or the file type is not supported by this build\n"
         "  3  the command could not be carried out\n"
         "  4  the tables are open in Nutrimap or another program; close it and try again\n";
    return t;
}

// --help or -h anywhere wins, even after other words, and returns Done before any check. Any other
// "--x" becomes option x, and everything else, single-dash arguments included, is a word.
int run(Context& c, const QStringList& arguments) {
    Invocation inv;
    QStringList words;
    for (const QString& a : arguments) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.out << helpText();
            return Done;
        }
        if (a.startsWith(QLatin1String("--")))
            inv.options.insert(a.mid(2));
        else
            words << a;
    }
    // An empty command line prints the help on standard error and returns Usage rather than Done.
    if (words.isEmpty()) {
        c.err << helpText();
        return Usage;
    }
    const Command* best = nullptr;
    // The list is kept in a local so that best points into data that lives until best->run
    // returns. For "export recipes r.json" only the two-word entry matches.
    const QList<Command> table = commands();
    for (const Command& cmd : table) {
        if (words.size() >= cmd.words.size() && words.mid(0, cmd.words.size()) == cmd.words &&
            (!best || cmd.words.size() > best->words.size()))
            best = &cmd;
    }
    if (!best)
        return fail(c, words.join(QLatin1Char(' ')),
                    QStringLiteral("no such command; nutrimap-data --help lists them"), Usage);
    const QString name = best->words.join(QLatin1Char(' '));
    // The words after the command words become the arguments. "backup a b" gives two, more than
    // its maximum of one, so it fails with "backup: expects [FILE]".
    inv.arguments = words.mid(best->words.size());
    if (inv.arguments.size() < best->minArguments || inv.arguments.size() > best->maxArguments)
        return fail(c, name,
                    QStringLiteral("expects %1")
                        .arg(best->arguments.isEmpty() ? QStringLiteral("no arguments") : best->arguments),
                    Usage);
    // Options are checked after the argument count, so a line wrong in both reports the count
    // first.
    for (const QString& o : inv.options) {
        if (!best->options.contains(o))
            return fail(c, name, QStringLiteral("--%1 is not an option of this command").arg(o), Usage);
    }
    return best->run(c, inv);
}

} // namespace nm::tools
