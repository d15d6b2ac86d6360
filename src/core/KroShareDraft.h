#pragma once

#include <QString>

#include <optional>

namespace QuivyxCore {

// The text handed to a share target for one result.
struct KroShareDraft {
    QString title;
    QString result;
    QString actionName;
    bool includesOriginal = false;
    std::optional<QString> original;

    // Title, the original when included and not empty, the result and the closing line
    // "— <action> · Quivyx", separated by blank lines.
    QString shareText() const;

    friend bool operator==(const KroShareDraft&, const KroShareDraft&) = default;
};

}  // namespace QuivyxCore
