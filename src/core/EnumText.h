#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace QuivyxCore {

// Closed sets with stored texts. Each enumeration specializes EnumTexts<E> with an `items`
// array of (case, text) pairs in declaration order; the helpers below then give the
// text of a case, the exact (case-sensitive) lookup of a text and the list of cases.
template <class E>
struct EnumTexts;

template <class E>
QString toString(E value)
{
    for (const auto& [item, text] : EnumTexts<E>::items) {
        if (item == value) return QString::fromUtf8(text);
    }
    return {};
}

template <class E>
std::optional<E> fromString(const QString& text)
{
    for (const auto& [item, itemText] : EnumTexts<E>::items) {
        if (text == QLatin1String(itemText)) return item;
    }
    return std::nullopt;
}

template <class E>
QList<E> allCases()
{
    QList<E> cases;
    for (const auto& entry : EnumTexts<E>::items) cases.append(entry.first);
    return cases;
}

// Hashing feeds the stored text to the hasher, so QSet and QHash take these enumerations.
template <class E>
requires requires
{
    EnumTexts<E>::items;
}
size_t qHash(E value, size_t seed = 0)
{
    return ::qHash(toString(value), seed);
}

}  // namespace QuivyxCore
