#pragma once

#include "core/ActionInputKind.h"
#include "core/ActionResult.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace QuivyxCore {

// One recent action result as the preferences store keeps it.
struct KroRecentRecord {
    QString id;  // UUID, upper case
    QString actionIdentifier;
    QString actionTitle;
    std::optional<QString> outputText;
    ActionInputKind outputKind = ActionInputKind::text;
    QDateTime createdAt;
    QMap<QString, QString> metadata;

    // A record of a finished run with a new id; keeps only the text form of the output.
    static KroRecentRecord fromResult(const ActionResult& result, const QString& actionTitle,
                                      const QDateTime& createdAt);

    // The text form of an output: text, URL, file URLs or mixed parts joined by line feeds;
    // none for an image, and for a mixed list without any text form.
    static std::optional<QString> outputTextOf(const ActionOutput& output);

    Json toJson() const;
    static KroRecentRecord fromJson(const Json& json, const QString& path = {});

    friend bool operator==(const KroRecentRecord&, const KroRecentRecord&) = default;
};

}  // namespace QuivyxCore
