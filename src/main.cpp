/*
 * Hands the command line to runApplication and returns its result as the exit code.
 */
#include "app/startup/AppBootstrap.h"

int main(int argc, char** argv)
{
    return velto::app::runApplication(argc, argv);
}
