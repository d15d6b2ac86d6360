#pragma once

// What the property-list readers and writers (PropertyList*.cpp) share. Each reader and writer is
// a friend of PropertyList, defined in its own file.

#include "foundation/PropertyList.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <vector>

namespace PropertyListPrivate {

constexpr qint64 objectCost = qint64(sizeof(PropertyList));

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
inline qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

inline void civilFromDays(qint64 z, qint64& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = qint64(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

constexpr qint64 referenceDay = 11323;  // 2001-01-01 in days since 1970-01-01

inline bool isLeap(qint64 y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

inline unsigned daysInMonth(qint64 y, unsigned m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Dictionary keys sort by Unicode code point, as Python sorts str.
inline bool keyLess(const QString& a, const QString& b)
{
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

inline std::vector<const PropertyList::Entry*> sortedEntries(const PropertyList::Dictionary& dictionary)
{
    std::vector<const PropertyList::Entry*> entries;
    entries.reserve(dictionary.size());
    for (const PropertyList::Entry& entry : dictionary) entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(), [](const PropertyList::Entry* a, const PropertyList::Entry* b) {
        return keyLess(a->key, b->key);
    });
    return entries;
}

}  // namespace PropertyListPrivate
