#pragma once

#include "foundation/Json.h"

#include <QByteArray>
#include <QString>

// Strict JSON reading for documents from outside: RFC 8259 only, valid UTF-8, and at most 512
// levels of nesting (as the platform's JSON reader), so the recursive walks over the result stay
// shallow.
namespace StrictJson {

constexpr int maximumDepth = 512;

struct ParseError {
    QString description;
};

enum class TopLevel { anyValue, containersOnly };

// Throws ParseError with the reader's description.
Json parse(const QByteArray& text, TopLevel topLevel);

}  // namespace StrictJson
