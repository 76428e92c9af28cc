/*
 * Declares the check_edits command, whose result main turns into the exit status.
 */
#pragma once
#include "common/command.h"

int check_edits(command_args args);
