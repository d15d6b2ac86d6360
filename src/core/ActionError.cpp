#include "core/ActionError.h"

#include <QStringList>

#include <algorithm>

namespace QuivyxCore {

ActionError::ActionError(Case c, const QString& text)
    : QuivyxError(QStringLiteral("QuivyxCore.ActionError"), int(c), text), m_case(c)
{}

ActionError ActionError::actionNotFound(const QString& identifier)
{
    ActionError e(Case::actionNotFound, QStringLiteral("Action not found: ") + identifier);
    e.m_text = identifier;
    return e;
}

ActionError ActionError::unsupportedInput(const std::set<ActionInputKind>& expected, ActionInputKind actual)
{
    QStringList names;
    for (auto kind : expected) names.append(toString(kind));
    std::sort(names.begin(), names.end());
    ActionError e(Case::unsupportedInput, QStringLiteral("Unsupported input ") + toString(actual) +
                                              QStringLiteral(". Expected: ") + names.join(QStringLiteral(", ")) +
                                              QLatin1Char('.'));
    e.m_expected = expected;
    e.m_actual = actual;
    return e;
}

ActionError ActionError::permissionDenied(ActionCapability capability)
{
    ActionError e(Case::permissionDenied,
                  QStringLiteral("Permission denied for capability: ") + toString(capability) + QLatin1Char('.'));
    e.m_capability = capability;
    return e;
}

ActionError ActionError::domainNotDeclared(const QString& domain)
{
    ActionError e(Case::domainNotDeclared,
                  QStringLiteral("The action did not declare network access to ") + domain + QLatin1Char('.'));
    e.m_text = domain;
    return e;
}

ActionError ActionError::domainNotAuthorized(const QString& domain)
{
    ActionError e(Case::domainNotAuthorized,
                  QStringLiteral("Network access has not been authorized for ") + domain + QLatin1Char('.'));
    e.m_text = domain;
    return e;
}

ActionError ActionError::invalidInput(const QString& reason)
{
    ActionError e(Case::invalidInput, QStringLiteral("Invalid input: ") + reason);
    e.m_text = reason;
    return e;
}

ActionError ActionError::executionFailed(const QString& reason)
{
    ActionError e(Case::executionFailed, QStringLiteral("The action failed: ") + reason);
    e.m_text = reason;
    return e;
}

ActionError ActionError::timedOut()
{
    return ActionError(Case::timedOut, QStringLiteral("The action timed out."));
}

ActionError ActionError::cancelled()
{
    return ActionError(Case::cancelled, QStringLiteral("The action was cancelled."));
}

}  // namespace QuivyxCore
