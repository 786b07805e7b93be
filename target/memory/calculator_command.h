// H a[,b]: one value, or a sum, a difference and a double from two words, in every radix.
#pragma once

void CalculatorCommand();
