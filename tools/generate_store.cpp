// generate_store <folder> [tasks] [runs per task]: writes <folder>/Velmora.sqlite.
#include "StoreGenerator.h"

#include <QCoreApplication>

#include <cstdio>

// Exits with 2 when the folder argument is missing and with 1 when generating fails, with the
// message on stderr.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: generate_store <folder> [tasks=1000] [runs per task=100]\n");
        return 2;
    }
    // toInt() returns 0 for text that isn't a number, so "ten" asks for no tasks, not the default
    // 1000.
    const int tasks = args.size() > 2 ? args[2].toInt() : 1000;
    const int runs = args.size() > 3 ? args[3].toInt() : 100;
    const StoreResult r = StoreGenerator::generate(args[1], tasks, runs);
    if (!r) {
        std::fprintf(stderr, "%s\n", r.message.toUtf8().constData());
        return 1;
    }
    return 0;
}
