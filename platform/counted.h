#pragma once
// A count with its noun in the number the count needs: "1 recipe", "2 recipes", "0 recipes".

#include <QString>

namespace nm::platform {

inline QString counted(qint64 count, const char* one, const char* many) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// The verb that goes with the count: "1 recipe was", "2 recipes were".
inline QString countedWas(qint64 count, const char* one, const char* many) {
    return counted(count, one, many) + QLatin1String(count == 1 ? " was" : " were");
}

} // namespace nm::platform
