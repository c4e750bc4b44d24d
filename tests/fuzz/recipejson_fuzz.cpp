// Fuzz target for recipe files, which come from other programs: whatever the bytes, reading them never
// crashes, and recipes read once come back the same after being written and read again.

#include "recipes/recipejson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nm::recipes::exchange;
    QList<Recipe> recipes;
    QString error;
    if (!parseJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), recipes,
                   error)) {
        if (error.isEmpty()) {
            std::fprintf(stderr, "a file was refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    QList<Recipe> again;
    if (!parseJson(toJson(recipes), again, error) || again != recipes) {
        std::fprintf(stderr, "recipes changed on the way out and back in: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
