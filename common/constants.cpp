/*
 * Defines the program-wide constants; the include gives them external linkage.
 */
#include "common/constants.h"

const std::string PROG_NAME = "kelvora";
const std::string BUILD = "0.5-r117";
const double LOG_2 = 0.6931471805599453;
