/*
 * Defines the shared seam table, whose pointers all start null.
 */
#include "target/target_seams.h"

TargetSeams gTargetSeams;
