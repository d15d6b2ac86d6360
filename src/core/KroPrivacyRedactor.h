#pragma once

#include <QString>

namespace QuivyxCore {

// Masks e-mail addresses, telephone numbers and credential assignments, folds runs of tabs and
// spaces, and cuts the text to a number of characters (grapheme clusters).
namespace KroPrivacyRedactor {

QString redact(const QString& text, qint64 maximumLength);

// The single passes, in the order redact runs them.
QString maskEmailAddresses(const QString& text);
QString maskTelephoneNumbers(const QString& text);
QString maskCredentials(const QString& text);

}  // namespace KroPrivacyRedactor
}  // namespace QuivyxCore
