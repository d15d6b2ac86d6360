#pragma once

#include "core/ActionCapability.h"
#include "core/ActionInput.h"
#include "core/ActionInputKind.h"
#include "foundation/Json.h"

#include <QString>

#include <optional>
#include <set>

namespace QuivyxCore {

// What an action declares about itself. Identified by `id`.
struct ActionDescriptor {
    QString id;
    QString title;
    QString summary;
    std::optional<QString> iconName;
    std::set<ActionInputKind> supportedInputKinds;
    std::set<ActionCapability> capabilities;

    // True when the input's kind is among the supported kinds (a mixed input needs `mixed`).
    bool supports(const ActionInput& input) const { return supportedInputKinds.count(input.kind()) > 0; }

    Json toJson() const;
    // Strict: a missing, null or mistyped required key, or an unknown kind text, throws DecodingError.
    static ActionDescriptor fromJson(const Json& json, const QString& path = {});

    friend bool operator==(const ActionDescriptor&, const ActionDescriptor&) = default;
};

size_t qHash(const ActionDescriptor& descriptor, size_t seed = 0);

}  // namespace QuivyxCore
