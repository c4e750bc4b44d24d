// Fuzz target for the filter expressions: whatever the text, compiling it never crashes, and every
// expression that compiles also runs, through the food list's own view (foods joined with their
// groups) on real table files.

#include "store/datastore.h"
#include "store/filter.h"
#include "store/messenger.h"
#include "store/view.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QTemporaryDir>

namespace {

class SilentMessenger : public nm::store::Messenger {
public:
    void notice(const QString&, const QString&) override {}
    bool askYesNo(const QString&, const QString&) override { return false; }
    void fatal(const QString& title, const QString& text) override {
        std::fprintf(stderr, "fatal: %s: %s\n", qPrintable(title), qPrintable(text));
        std::abort();
    }
};

struct FoodList {
    QTemporaryDir dir;
    SilentMessenger messenger;
    std::unique_ptr<nm::store::DataStore> store;
    std::unique_ptr<nm::store::View> view;

    FoodList() {
        store = std::make_unique<nm::store::DataStore>(messenger, dir.path());
        view = std::make_unique<nm::store::View>(*store, nm::store::TableId::Food,
                                                 nm::store::keys::Food::KEYNAME);
        view->setJoin(nm::store::fields::Food::KEYIDGROUP, nm::store::fields::Group::KEYIDGROUP);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FoodList list;
    const QString expression = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!list.view->setFilter(expression).ok())
        return 0;
    QVector<nm::store::ViewRow> rows;
    const nm::store::Result loaded = list.view->load(rows);
    if (!loaded.ok()) {
        std::fprintf(stderr, "compiled but did not run: %s\n", qPrintable(loaded.text));
        std::abort();
    }
    return 0;
}
