#pragma once

#include <QString>

// One line to the system log (syslog ident "cn.corvane.quivyx", LOG_INFO), which reaches the journal.
void systemLog(const QString& line);
// The same at LOG_ERR.
void systemLogError(const QString& line);
