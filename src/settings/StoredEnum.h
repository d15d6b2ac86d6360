#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Closed sets stored as their case names. An enumeration specializes StoredEnumCases<E> with
// `static constexpr std::pair<E, const char*> items[]` in declaration order; toString,
// fromString<E> and allCases<E> then work for it. Lookup is exact (case-sensitive).
template <class E>
struct StoredEnumCases;

template <class E>
concept StoredEnum = requires
{
    StoredEnumCases<E>::items;
};

template <StoredEnum E>
QString toString(E value)
{
    for (const auto& [item, text] : StoredEnumCases<E>::items)
        if (item == value) return QString::fromLatin1(text);
    return {};
}

template <StoredEnum E>
std::optional<E> fromString(const QString& text)
{
    for (const auto& [item, itemText] : StoredEnumCases<E>::items)
        if (text == QLatin1String(itemText)) return item;
    return std::nullopt;
}

template <StoredEnum E>
QList<E> allCases()
{
    QList<E> cases;
    for (const auto& entry : StoredEnumCases<E>::items) cases.append(entry.first);
    return cases;
}

#define QUIVYX_STORED_ENUM(E, ...)                                                                                     \
    template <>                                                                                                        \
    struct StoredEnumCases<E> {                                                                                        \
        static constexpr std::pair<E, const char*> items[] = {__VA_ARGS__};                                            \
    }
