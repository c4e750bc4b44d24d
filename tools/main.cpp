// nutrimap-data: works on the Nutrimap data of the current directory from the command line.

#include "commands.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nutrimap-data"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NUTRIMAP_VERSION));
    QTextStream out(stdout), err(stderr), in(stdin);
    nm::tools::Context context{QDir::currentPath(), QStringLiteral(NUTRIMAP_VERSION), out, err, in};
    const int status = nm::tools::run(context, app.arguments().mid(1));
    out.flush();
    err.flush();
    return status;
}
