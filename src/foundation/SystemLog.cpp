#include "foundation/SystemLog.h"

#include <mutex>
#include <syslog.h>

namespace {
void logAt(int priority, const QString& line)
{
    static std::once_flag once;
    std::call_once(once, [] { openlog("cn.corvane.quivyx", LOG_PID, LOG_USER); });
    syslog(priority, "%s", line.toUtf8().constData());
}
}  // namespace

void systemLog(const QString& line)
{
    logAt(LOG_INFO, line);
}

void systemLogError(const QString& line)
{
    logAt(LOG_ERR, line);
}
