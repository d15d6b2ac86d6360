#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace QuivyxCore {

// Re-writes JSON text with object keys sorted, pretty-printed or compact. Numbers are kept
// exactly as written (a 20-digit integer is not rounded); a scalar may stand at the top level.
// The parser follows RFC 8259 strictly, needs no tree of the document and refuses nesting
// deeper than `maximumDepth`, so outside text of any shape is safe to format.
namespace JsonTextFormatter {

constexpr int maximumDepth = 512;

struct Result {
    QByteArray output;  // valid only when error is empty
    // Parser message naming the place as "character N" (a 0-based byte offset).
    std::optional<QString> error;
};

Result format(const QByteArray& utf8, bool pretty);

// True when the whole text is one JSON value.
bool isValid(const QByteArray& utf8);

}  // namespace JsonTextFormatter
}  // namespace QuivyxCore
