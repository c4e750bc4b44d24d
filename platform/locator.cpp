/*
 * Handles typed keys and row lookup for the two locator kinds. key() edits the stored text: the
 * incremental kind appends up to kMaxSearch characters and Backspace removes one, while the step
 * kind keeps only the last non-space character and refuses Backspace. locate() then searches the
 * caller's rows: a prefix match on that character for step, or the first row at or after the text
 * for incremental, found by bisection when the caller says the rows ascend. All comparisons go
 * through the store's sort keys or search folding.
 */
#include "locator.h"

#include "store/search.h"
#include "store/sortkey.h"

namespace nm::platform {

// Backspace on an empty incremental search still returns true, so the list never receives it.
bool Locator::key(QChar c) {
    if (c == u'\b') {
        if (m_kind == LocatorKind::Step)
            return false;
        if (!m_search.isEmpty())
            m_search.chop(1);
        return true;
    }
    if (!c.isPrint())
        return false;
    if (m_kind == LocatorKind::Step) {
        if (c.isSpace())
            return false;
        m_search = QString(c);
        return true;
    }
    // Once kMaxSearch characters are held, further keys are still claimed (true) but dropped.
    if (m_search.size() < kMaxSearch)
        m_search.append(c);
    return true;
}

int Locator::locate(const QStringList& values) const {
    return locate(int(values.size()), [&values](int i) { return values.at(i); });
}

int Locator::locate(int count, const std::function<QString(int)>& valueAt) const {
    if (m_kind == LocatorKind::Step)
        return m_search.isEmpty() ? -1 : firstStartingWith(count, valueAt, m_search.at(0));
    return firstAtOrAfter(count, valueAt, m_search);
}

int Locator::locate(int count, const std::function<QString(int)>& valueAt, bool ordered) const {
    if (m_kind == LocatorKind::Incremental && ordered)
        return firstAtOrAfterOrdered(count, valueAt, m_search);
    return locate(count, valueAt);
}

bool Locator::ascending(int count, const std::function<QString(int)>& valueAt) {
    if (count <= 1)
        return true;
    QString previous = store::sortKey(valueAt(0));
    for (int i = 1; i < count; ++i) {
        QString key = store::sortKey(valueAt(i));
        if (store::compareSortKeys(previous, key) > 0)
            return false;
        previous = std::move(key);
    }
    return true;
}

int Locator::firstAtOrAfterOrdered(int count, const std::function<QString(int)>& valueAt,
                                   const QString& text) {
    if (count <= 0)
        return -1;
    // The first row whose value is not below the text; the last row when all are.
    const QString wanted = store::sortKey(text);
    int low = 0;
    int high = count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (store::compareSortKeys(store::sortKey(valueAt(mid)), wanted) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    // For values "a", "c", "e" and text "d", mid 1 gives low 2 and mid 2 gives high 2, so row 2.
    // For text "z", low reaches 3, which equals count, so row 2 is returned, as firstAtOrAfter
    // does.
    return low < count ? low : count - 1;
}

int Locator::firstAtOrAfter(int count, const std::function<QString(int)>& valueAt, const QString& text) {
    if (count <= 0)
        return -1;
    // Compared as the keys order the list.
    const QString wanted = store::sortKey(text);
    for (int i = 0; i < count; ++i) {
        if (store::compareSortKeys(store::sortKey(valueAt(i)), wanted) >= 0)
            return i;
    }
    return count - 1;
}

int Locator::firstStartingWith(int count, const std::function<QString(int)>& valueAt, QChar c) {
    // An accented letter counts as its base letter, as in the keys' order.
    const QString prefix = store::foldForSearch(QString(c));
    for (int i = 0; i < count; ++i) {
        if (store::foldForSearch(valueAt(i)).startsWith(prefix))
            return i;
    }
    return -1;
}

} // namespace nm::platform
