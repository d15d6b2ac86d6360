#pragma once

#include "core/ActionDescriptor.h"
#include "core/ActionInput.h"
#include "core/EnumText.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <utility>

namespace QuivyxCore {

enum class ActionContentClassification { empty, shortText, longText, url, json, image, files, mixed };

template <>
struct EnumTexts<ActionContentClassification> {
    static constexpr std::array<std::pair<ActionContentClassification, const char*>, 8> items{{
        {ActionContentClassification::empty, "empty"},
        {ActionContentClassification::shortText, "shortText"},
        {ActionContentClassification::longText, "longText"},
        {ActionContentClassification::url, "url"},
        {ActionContentClassification::json, "json"},
        {ActionContentClassification::image, "image"},
        {ActionContentClassification::files, "files"},
        {ActionContentClassification::mixed, "mixed"},
    }};
};

// One offered action with its score and the reason shown for it. Identified by the descriptor's id.
struct ActionRecommendation {
    ActionDescriptor descriptor;
    qint64 score = 0;
    QString reason;

    const QString& id() const { return descriptor.id; }

    friend bool operator==(const ActionRecommendation&, const ActionRecommendation&) = default;
};

// Ranks actions for a piece of content. Holds no state.
class ActionRecommender {
public:
    static ActionContentClassification classify(const ActionInput& input);

    // The actions that accept the input, best first: preference table of the built-in utilities,
    // then bonuses for pinning, recent use and offline work; equal scores by id.
    static QList<ActionRecommendation> recommend(const ActionInput& input, const QList<ActionDescriptor>& descriptors,
                                                 const QStringList& pinned, const QStringList& recent,
                                                 const QString& localeIdentifier, qint64 limit);
    static QList<ActionRecommendation> recommend(const ActionInput& input, const QList<ActionDescriptor>& descriptors,
                                                 const QStringList& pinned, const QStringList& recent,
                                                 const QLocale& locale, qint64 limit)
    {
        return recommend(input, descriptors, pinned, recent, locale.name(), limit);
    }
};

}  // namespace QuivyxCore
