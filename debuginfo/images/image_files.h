// Memory-image files: RD loads a file of S-records or a raw binary image into target memory
// (or compares it with memory), WR saves a range of memory as S-records or as a raw image.
#pragma once

void ReadImageCommand();
void WriteImageCommand();
