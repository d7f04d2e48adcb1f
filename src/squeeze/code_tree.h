// The code tree of the squeeze encoder and the steps that build it: the
// counts of the 257 symbols, their scaling, the heap of node indexes, the
// merged nodes and the codes of at most 16 bits.
//
// One static set of tables serves the file being squeezed. analyseSource
// (squeeze_encoder.h) runs the steps in order; they are declared here so
// that each can be driven on its own.
#pragma once

#include <array>
#include <cstdint>

#include "squeeze/sq_format.h"

inline constexpr int TreeNodes = 513;        // 257 leaves, then 256 merged nodes
inline constexpr int FirstMergedNode = SymbolCount;
inline constexpr std::int16_t NoChild = -1;
inline constexpr std::uint16_t WeightCap = 65535;

struct TreeNode {
  std::uint16_t weight = 0;   // a leaf's count, or the sum of the subtrees (wrapping)
  std::uint16_t depth = 0;    // 0 for a leaf, 1 + the deeper child otherwise
  std::int16_t left = NoChild;
  std::int16_t right = NoChild;
};

extern std::array<TreeNode, TreeNodes> codeTree;
extern std::array<std::uint8_t, SymbolCount> codeLength;   // 0..16
extern std::array<std::uint16_t, SymbolCount> codeBits;    // bit i: branch at depth i
extern int treeRoot;

// Every node back to weight 0, depth 0 and no children.
void resetCodeTree();
// The counting step: reads the source to its end through the run-length
// stage and adds 1 to the leaf weight of each symbol, stopping at 65,535.
// From the stage's start state the input region is scanned in bulk, with
// the same symbols, checksum and refills.
void countRunSymbols();
// Scales the leaf weights so that their sum fits under ceiling (16-bit,
// wrapping arithmetic); answers the divisor used (1 when nothing changed).
unsigned scaleWeights(unsigned ceiling);
// The heap over a list of node indexes: lighter (then shallower) nodes rise.
bool ordersAfter(int a, int b);
void siftDown(std::int16_t* list, int top, int bottom);
void heapify(std::int16_t* list, int n);
// Merges the two lightest nodes until one is left; sets treeRoot.
void buildCodeTree(std::int16_t* list, int n);
// Walks the tree from node at depth, giving each leaf its code; false when
// a code would be longer than 16 bits. Clear codeLength first.
bool assignCodes(int depth, int node);
