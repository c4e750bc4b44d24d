// Fuzz target for the settings reader: whatever the bytes of timesheet.INI, reading never crashes,
// writing back changes nothing that was not changed, and a saved position reads back.

#include "platform/inidocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using nm::platform::IniDocument;

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument doc = IniDocument::parse(bytes);
    check(doc.toBytes() == bytes, "the bytes read are written back unchanged");

    const QStringList before = doc.sections();
    for (const QString& section : before)
        for (const QString& key : doc.keys(section))
            check(doc.value(section, key).has_value(), "every key listed has a value");

    // What a window does when it closes, on whatever file it finds.
    doc.setValue(QStringLiteral("Main"), QStringLiteral("XPos"), QStringLiteral("12"));
    doc.setValue(QStringLiteral("BrowseFood"), QStringLiteral("Maximize"), QStringLiteral("No"));
    doc.remove(QStringLiteral("Main"), QStringLiteral("Width"));
    const QByteArray saved = doc.toBytes();
    const IniDocument reread = IniDocument::parse(saved);
    check(reread.toBytes() == saved, "a saved file reads back the same");
    check(reread.value(QStringLiteral("Main"), QStringLiteral("XPos")) == QStringLiteral("12"),
          "a saved position reads back");
    check(reread.value(QStringLiteral("BrowseFood"), QStringLiteral("Maximize")) == QStringLiteral("No"),
          "a saved state reads back");
    check(!reread.value(QStringLiteral("Main"), QStringLiteral("Width")).has_value(),
          "a removed key is gone");
    const QStringList after = reread.sections();
    for (const QString& section : before)
        check(after.contains(section), "no section is lost");
    return 0;
}
