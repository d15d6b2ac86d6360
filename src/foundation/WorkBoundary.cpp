#include "foundation/WorkBoundary.h"

#include "foundation/QuivyxError.h"
#include "foundation/SystemLog.h"

#include <QtGlobal>

#include <exception>

namespace {
void report(const QString& runner, const QString& what)
{
    const QString line = QStringLiteral("Uncaught exception in work run by %1: %2").arg(runner, what);
    qCritical("%s", qPrintable(line));
    systemLogError(line);
}
}  // namespace

void runAtWorkBoundary(const QString& runner, const std::function<void()>& work)
{
    try {
        work();
    } catch (const QuivyxError& error) {
        report(runner, error.domain.isEmpty()
                           ? error.description
                           : QStringLiteral("%1 %2: %3").arg(error.domain).arg(error.code).arg(error.description));
    } catch (const std::exception& error) {
        report(runner, QString::fromUtf8(error.what()));
    } catch (...) {
        report(runner, QStringLiteral("an exception of unknown type"));
    }
}
