/*
 * Holds the one shared seam table, its pointers null before any dynamic initialization runs.
 */
#include "target/probe/target_seams.h"

TargetSeams gTargetSeams;
