#pragma once

#include <QString>

#include <functional>

// Runs work that a queue or the scheduler was handed. An exception the work lets escape stops
// here instead of unwinding into Qt's event loop, which cannot carry it and would end the
// program: it goes to the log and the system log, and the next work runs as usual.
// `runner` names who ran the work in that line ("MainQueue", "SerialQueue com.x", "Scheduler").
void runAtWorkBoundary(const QString& runner, const std::function<void()>& work);
