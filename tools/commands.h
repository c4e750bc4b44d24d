#pragma once
// The commands of nutrimap-data, as a table: each names its words, its arguments and what it does. A new
// command is one more entry in commands(); a new file type for `import` is one more entry in importers().

#include <functional>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace nm::tools {

// Exit statuses, as the help text documents them.
enum Status {
    Done = 0,
    DamageFound = 1, // check found a damaged table file
    Usage = 2,       // the command line is wrong, or the file type is not supported by this build
    Failed = 3,      // the command could not be carried out; nothing was changed unless it says so
    InUse = 4,       // the tables are open in Nutrimap or another copy of this tool
};

struct Context {
    QString directory; // the data's directory: the current one
    QString programVersion;
    QTextStream& out;
    QTextStream& err;
    QTextStream& in; // answers to questions
};

struct Invocation {
    QStringList arguments; // the arguments after the command's words
    QSet<QString> options; // the --options given, without their dashes
};

struct Command {
    QStringList words; // {"export", "recipes"}
    QString arguments; // "FILE", "[FILE]"
    int minArguments = 0;
    int maxArguments = 0;
    QStringList options; // the options it takes, without dashes
    QString summary;     // one line for the help
    std::function<int(Context&, const Invocation&)> run;
};

// What `import FILE` does with a file, chosen by the file's suffix.
struct Importer {
    QStringList suffixes; // lower case, without the dot: {"json"}
    QString what;         // "recipes"
    QStringList options;
    QString note; // what the options do, for the help
    std::function<int(Context&, const QString& file, const Invocation&)> run;
};

QList<Command> commands();
QList<Importer> importers();
QString helpText();
// Runs the command line (without the program's name); the exit status.
int run(Context& context, const QStringList& arguments);

} // namespace nm::tools
