#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "foundation/Json.h"

// A web search engine; "%s" in the template stands for the query.
struct SearchEngine {
    QString id;  // UUID text, upper case
    QString name;
    QString urlTemplate;

    bool operator==(const SearchEngine&) const = default;

    Json toJson() const;
    // All three keys are required; the id must be a UUID.
    static std::optional<SearchEngine> fromJson(const Json& json);

    // The fourteen built-in engines in the order a new user's list shows them.
    static const QList<SearchEngine>& builtInEngines();
    // The default selection, id 00000000-0000-0000-0000-000000000001.
    static const SearchEngine& defaultEngine();
};

size_t qHash(const SearchEngine& engine, size_t seed = 0) noexcept;
