#include "debuginfo/debuginfo_seams.h"

#include "debuginfo/expression_evaluator.h"
#include "engine/engine_seams.h"

void InstallDebugInfoSeams() { gEngineSeams.evaluateNumeric = EvaluateNumeric; }
