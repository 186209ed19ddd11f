/*
 * Declares the call that runs the application and returns its exit code.
 */
#pragma once

#include <QObject>

namespace velto::app {

int runApplication(int argc, char** argv);

} // namespace velto::app
