#pragma once
// The game's pour rule on plain slot lists (bottom slot first), without
// animation: what the board, the replay tool, the solver checks and the
// level pack checks all agree on.
#include <cstdint>
#include <string>
#include <vector>

#include "level/struct_level.h"

namespace level {

using Tube = std::vector<int32_t>;

bool IsEmptyTube(const Tube& t);  // bottom slot is 0 (or no slots)
bool IsFullTube(const Tube& t);   // top slot is not 0
int TopIndex(const Tube& t);      // highest filled slot, -1 when empty
int32_t TopColor(const Tube& t);  // 0 when empty
int FreeRoom(const Tube& t);      // empty slots above the top layer
int TopRunLength(const Tube& t);  // top layer plus same ids directly below

// Layers that would move from s into t; 0 when the pour is not allowed.
// In hint mode the colour condition is dropped.
int PourAmount(const Tube& s, const Tube& t, bool hint = false);

// Moves `amount` top layers of s into t's lowest empty slots.
void ApplyPour(Tube& s, Tube& t, int amount);

// Finished: from the bottom, at least `capacity` layers of the bottom's id.
bool IsFinishedTube(const Tube& t, int capacity);

// Won: every tube empty or finished.
bool IsWonBoard(const std::vector<Tube>& tubes, int capacity);

// The board of a level record as play shows it at start (hiding rule applied).
std::vector<Tube> BoardFromLevel(const StructLevel& level);

// Tubes of a level record without the hiding rule (true colours).
std::vector<Tube> TubesOf(const StructLevel& level);

// Capacity: slots of the first tube (0 when there is none).
int CapacityOf(const StructLevel& level);

// One pour of a replay: tubes numbered from 1, as the solver writes them.
struct Move {
    int from = 0;
    int to = 0;
};

// Parses "1->3 2->1 ..." (whitespace or line breaks between moves).
base::Result<std::vector<Move>> ParseMoves(const std::string& text);

// Applies one move by the rule of play (tubes at rest: a finished or empty
// source, a finished target or a refused pour is an error naming the reason).
base::Result<void> ApplyMove(std::vector<Tube>& tubes, int capacity, const Move& move);

}  // namespace level
