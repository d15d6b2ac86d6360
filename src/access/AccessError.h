#pragma once

#include "foundation/QuivyxError.h"

#include <QString>
#include <QtGlobal>

// Every accessibility failure, one case per platform error code; `unknown` keeps the raw code.
class AccessError : public QuivyxError {
public:
    enum class Kind {
        success,
        failure,
        illegalArgument,
        invalidUIElement,
        invalidUIElementObserver,
        cannotComplete,
        attributeUnsupported,
        actionUnsupported,
        notificationUnsupported,
        notImplemented,
        notificationAlreadyRegistered,
        notificationNotRegistered,
        apiDisabled,
        noValue,
        parameterizedAttributeUnsupported,
        notEnoughPrecision,
        unknown,
    };

    // From a platform code; codes outside the table give `unknown` holding the code.
    explicit AccessError(qint32 code);
    static AccessError make(Kind kind);

    Kind kind() const { return m_kind; }
    qint32 axCode() const { return m_code; }
    // "Success", "No Value", "Unknown Error: -25299" (localized).
    QString errorDescription() const;
    // "AccessError.noValue", "AccessError.unknown(-25299)".
    QString caseDescription() const;

    static QString caseName(Kind kind);

    bool operator==(const AccessError& other) const { return m_kind == other.m_kind && m_code == other.m_code; }

private:
    Kind m_kind;
    qint32 m_code;
};
