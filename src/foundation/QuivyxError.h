#pragma once

#include <QString>
#include <stdexcept>

// The project exception: a throwing operation names its error case (domain + code) and carries
// the user-facing description.
class QuivyxError : public std::runtime_error {
public:
    QuivyxError(QString domain, int code, QString description);
    explicit QuivyxError(QString description) : QuivyxError(QString(), 0, std::move(description)) {}

    QString domain;
    int code = 0;
    QString description;
};

// Swift's CancellationError: thrown by checkCancellation() in async code.
class CancellationError : public QuivyxError {
public:
    CancellationError()
        : QuivyxError(QStringLiteral("Swift.CancellationError"), 1, QStringLiteral("CancellationError()"))
    {}
};
