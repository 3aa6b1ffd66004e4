// The octree quantizer behind the optimised palette: it gathers the image's colours into at most
// 236 clusters and lists their average colours.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "platform/Bitmap.h"
#include "platform/Palette.h"

namespace ravlo::gif {

struct TOctreeNode {
  bool is_leaf = false;
  // 64-bit, so that one leaf may gather any number of bright pixels without overflow.
  int64_t pixel_count = 0;
  int64_t red_sum = 0, green_sum = 0, blue_sum = 0;
  TOctreeNode* next = nullptr;  // the following node of the same level's reducible list
  std::array<std::unique_ptr<TOctreeNode>, 8> children;
};

class TColorQuantizer {
 public:
  TColorQuantizer(int max_colours, int colour_bits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds one pixel, then folds nodes until no more than the maximum of leaves remain.
  void AddPixel(uint8_t red, uint8_t green, uint8_t blue);

  // Adds one pixel below the node in the slot, creating nodes on the way (level 0 is the root).
  void InsertColour(std::unique_ptr<TOctreeNode>& slot, uint8_t red, uint8_t green, uint8_t blue, int level);
  // Merges the newest node of the deepest level that has reducible nodes into one leaf.
  void FoldDeepestNode();
  // The leaf colours in depth-first order, children 0..7: each the average of the pixels it gathered.
  Palette CollectColours() const;

  int LeafCount() const { return leaf_count_; }
  std::unique_ptr<TOctreeNode>& Root() { return root_; }

 private:
  std::unique_ptr<TOctreeNode> root_;
  int leaf_count_ = 0;
  std::array<TOctreeNode*, 8> reducible_{};  // heads, one list per level 0..7
  int max_colours_;
  int colour_bits_;
};

// The 256 entries of the optimised palette: system colours 0..9 at 0..9 and 10..19 at 246..255, the
// quantizer's colours from 10 on, black where it has none.
Palette BuildOptimizedPalette(const TBitmap& source);

}  // namespace ravlo::gif
