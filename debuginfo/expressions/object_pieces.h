// Objects whose parts live in different places: a variable described in pieces. Each part is
// read where the piece that holds it lives; a part that no piece places has no place at all and
// is shown as not available, never read from memory.
#pragma once

#include "debuginfo/expressions/expression_evaluator.h"

// The object is (a part of) a variable in pieces: its location is the byte offset in the
// variable, its base register the id of the variable's pieces.
inline bool InPieces(const ValueRecord& r) { return StorageOf(r) == kStoragePieces; }

// Moves an object in pieces to the place of the piece that holds all of it (or of a run of pieces
// that continue one another). It stays in pieces when the pieces split it, as a structure whose
// members lie in several registers, or when a part of it has no place.
void SettlePieces(ValueRecord& r);

// Reads size bytes (at most 8) of an object in pieces from its offset on, the first in the low
// bits: each from the register or memory its piece gives. False when a byte has no place.
bool ReadPieceBits(const ValueRecord& r, uint32_t size, uint64_t* bits);
// Whether each of those bytes has a place, without reading them.
bool PiecesPlaceAll(const ValueRecord& r, uint32_t size);

// Makes r an object of which no part has a place: it is shown as not available.
void PlaceNowhere(ValueRecord& r);
