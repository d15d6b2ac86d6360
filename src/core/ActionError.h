#pragma once

#include "core/ActionCapability.h"
#include "core/ActionInputKind.h"
#include "foundation/QuivyxError.h"

#include <QString>

#include <set>

namespace QuivyxCore {

// The core module's action failure. Each case has a fixed English description.
class ActionError : public QuivyxError {
public:
    enum class Case {
        actionNotFound,
        unsupportedInput,
        permissionDenied,
        domainNotDeclared,
        domainNotAuthorized,
        invalidInput,
        executionFailed,
        timedOut,
        cancelled,
    };

    static ActionError actionNotFound(const QString& identifier);
    static ActionError unsupportedInput(const std::set<ActionInputKind>& expected, ActionInputKind actual);
    static ActionError permissionDenied(ActionCapability capability);
    static ActionError domainNotDeclared(const QString& domain);
    static ActionError domainNotAuthorized(const QString& domain);
    static ActionError invalidInput(const QString& reason);
    static ActionError executionFailed(const QString& reason);
    static ActionError timedOut();
    static ActionError cancelled();

    Case errorCase() const { return m_case; }
    // The text payload of the case: identifier, domain or reason (empty for the others).
    const QString& text() const { return m_text; }
    const std::set<ActionInputKind>& expected() const { return m_expected; }
    ActionInputKind actual() const { return m_actual; }
    ActionCapability capability() const { return m_capability; }

    QString errorDescription() const { return description; }

    friend bool operator==(const ActionError& a, const ActionError& b)
    {
        return a.m_case == b.m_case && a.m_text == b.m_text && a.m_expected == b.m_expected &&
               a.m_actual == b.m_actual && a.m_capability == b.m_capability;
    }

private:
    ActionError(Case c, const QString& description);

    Case m_case;
    QString m_text;
    std::set<ActionInputKind> m_expected;
    ActionInputKind m_actual = ActionInputKind::text;
    ActionCapability m_capability = ActionCapability::offline;
};

}  // namespace QuivyxCore
