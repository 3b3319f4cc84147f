// The engine's block of lookup tables, built once at engine start and only
// read afterwards (from any thread). Every trigonometric, square-root and
// reciprocal routine reads it through g_mathTables; none may run while it is
// null. The texture rasterizers index these tables directly, so their
// contents are exact to the bit.
#pragma once

#include <cstddef>
#include <cstdint>

// The float functions over these tables.
#include "engine/core/float_math.h"

namespace vxe {

// Angles are 512 steps to a turn; the tables' step is 3.1415926535 / 256,
// slightly less than 2 pi / 512.
constexpr int32_t kAngleSteps = 512;

struct TangentNode {
  int32_t tangentF16;    // tan(k step) in 16.16
  int32_t cotangentF16;  // 0x7FFFFFFF for k = 0
  float tangent;
  float cotangent;    // 1e30 for k = 0
  TangentNode* left;  // a node with an empty side points to itself there
  TangentNode* right;
};

struct ReciprocalPair {
  uint32_t reciprocal;        // 2^32 / i
  uint32_t reciprocalSquare;  // 2^33 / i^2
};

struct PowerOfTwo {
  int32_t value;           // 2^k
  int32_t doubleMinusOne;  // 2k - 1, 0 for k = 0
  float reciprocal;        // 2^-k
};

struct MathTables {
  int32_t cosF16[512];
  int32_t sinF16[512];
  float cosFloat[512];
  float sinFloat[512];
  uint16_t sqrtTable[4096];   // sqrt(i) * 1024
  uint16_t sqrt2Table[4096];  // sqrt(2 i) * 512
  uint8_t invSqrtSeed[128];
  TangentNode tangentNodes[128];  // the root is node 64
  ReciprocalPair reciprocalPairs[1024];
  // Entries 4-512 hold 2^32 / i, entries 513-4095 2^40 / i: readers shift the
  // product by 16 below 513 and by 24 from 513 on.
  int32_t reciprocalTable[4096];
  PowerOfTwo powersOfTwo[11];
};

// The tables follow one another with no gaps.
static_assert(offsetof(MathTables, tangentNodes) ==
              offsetof(MathTables, invSqrtSeed) + sizeof(MathTables::invSqrtSeed));
static_assert(offsetof(MathTables, reciprocalPairs) ==
              offsetof(MathTables, tangentNodes) + sizeof(MathTables::tangentNodes));
static_assert(offsetof(MathTables, powersOfTwo) ==
              offsetof(MathTables, reciprocalTable) + sizeof(MathTables::reciprocalTable));

constexpr int32_t kTangentRoot = 64;

// Failure codes of engine start.
constexpr int32_t kErrMathTablesNoMemory = -10240;
constexpr int32_t kErrTangentTreeRange = -10293;

// Null before engine start and after engine stop.
extern MathTables* g_mathTables;

// Allocates the block, stores it in g_mathTables and runs every builder in
// order; 1, kErrMathTablesNoMemory when the block cannot be allocated, or the first negative
// builder result (the block then stays until _vxeFreeMathTables). A block
// left from an earlier start is freed first.
int32_t _vxeInitMathTables();
// Frees the block and clears the pointer; safe when there is none.
void _vxeFreeMathTables();

// The builders, in the order engine start runs them. Each fills its tables
// in g_mathTables and returns 1 (the seed builder 0) or a negative code.
int32_t _vxeBuildSqrtTables();
int32_t _vxeBuildTrigTables();
int32_t _vxeBuildTangentTable();  // needs the trig tables
int32_t _vxeBuildTangentTree(int32_t lo, int32_t hi);
int32_t _vxeBuildReciprocalSquareTable();
int32_t _vxeBuildInvSqrtSeedTable();
int32_t _vxeBuildPowerOfTwoTable();
int32_t _vxeBuildReciprocalTable();

}  // namespace vxe
