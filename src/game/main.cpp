/*
 * Passes the command line to gameMain; the exit code is 0 when that returns.
 */
#include "game/startup.h"

int main(int argc, char** argv)
{
    gameMain(argc, argv);
}
