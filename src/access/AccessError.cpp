#include "access/AccessError.h"

#include "foundation/Localization.h"

namespace {
struct Row {
    AccessError::Kind kind;
    qint32 code;
    const char* name;
    const char* text;
};
const Row kRows[] = {
    {AccessError::Kind::success, 0, "success", "Success"},
    {AccessError::Kind::failure, -25200, "failure", "Failure"},
    {AccessError::Kind::illegalArgument, -25201, "illegalArgument", "Illegal Argument"},
    {AccessError::Kind::invalidUIElement, -25202, "invalidUIElement", "Invalid UI Element"},
    {AccessError::Kind::invalidUIElementObserver, -25203, "invalidUIElementObserver", "Invalid UI Element Observer"},
    {AccessError::Kind::cannotComplete, -25204, "cannotComplete", "Cannot Complete"},
    {AccessError::Kind::attributeUnsupported, -25205, "attributeUnsupported", "Attribute Unsupported"},
    {AccessError::Kind::actionUnsupported, -25206, "actionUnsupported", "Action Unsupported"},
    {AccessError::Kind::notificationUnsupported, -25207, "notificationUnsupported", "Notification Unsupported"},
    {AccessError::Kind::notImplemented, -25208, "notImplemented", "Not Implemented"},
    {AccessError::Kind::notificationAlreadyRegistered, -25209, "notificationAlreadyRegistered",
     "Notification Already Registered"},
    {AccessError::Kind::notificationNotRegistered, -25210, "notificationNotRegistered", "Notification Not Registered"},
    {AccessError::Kind::apiDisabled, -25211, "apiDisabled", "API Disabled"},
    {AccessError::Kind::noValue, -25212, "noValue", "No Value"},
    {AccessError::Kind::parameterizedAttributeUnsupported, -25213, "parameterizedAttributeUnsupported",
     "Parameterized Attribute Unsupported"},
    {AccessError::Kind::notEnoughPrecision, -25214, "notEnoughPrecision", "Not Enough Precision"},
};

const Row* rowForCode(qint32 code)
{
    for (const Row& row : kRows)
        if (row.code == code) return &row;
    return nullptr;
}
const Row* rowForKind(AccessError::Kind kind)
{
    for (const Row& row : kRows)
        if (row.kind == kind) return &row;
    return nullptr;
}

QString describe(qint32 code)
{
    if (const Row* row = rowForCode(code)) return localized(row->text);
    return localized("Unknown Error: %@").replace(QStringLiteral("%@"), QString::number(code));
}
}  // namespace

AccessError::AccessError(qint32 code)
    : QuivyxError(QStringLiteral("AccessError"), code, describe(code)),
      m_kind(rowForCode(code) ? rowForCode(code)->kind : Kind::unknown),
      m_code(code)
{}

AccessError AccessError::make(Kind kind)
{
    const Row* row = rowForKind(kind);
    return AccessError(row ? row->code : qint32(AccessError::Kind::unknown));
}

QString AccessError::errorDescription() const
{
    return describe(m_code);
}

QString AccessError::caseName(Kind kind)
{
    const Row* row = rowForKind(kind);
    return row ? QString::fromLatin1(row->name) : QStringLiteral("unknown");
}

QString AccessError::caseDescription() const
{
    if (m_kind == Kind::unknown) return QStringLiteral("AccessError.unknown(%1)").arg(m_code);
    return QStringLiteral("AccessError.") + caseName(m_kind);
}
