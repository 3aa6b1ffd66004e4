/*
 * Reduces an image's colours with an octree and places the result between the two halves of the
 * system palette. Each pixel descends one level per colour bit, from the highest, and is summed in
 * a leaf. When there are too many leaves, the deepest branching nodes are folded into leaves, so
 * detail is lost in the low bits first. The tree owns the nodes, while the lists in reducible_
 * only point at those that can still be folded.
 */
#include "encoders/gif/ColorQuantizer.h"

#include <vector>

namespace ravlo::gif {

TColorQuantizer::TColorQuantizer(int max_colours, int colour_bits)
    : max_colours_(max_colours), colour_bits_(colour_bits) {}

TColorQuantizer::~TColorQuantizer() = default;

// An insertion adds at most one leaf, but folding a node with a single child removes none, so
// several folds may be needed.
void TColorQuantizer::AddPixel(uint8_t red, uint8_t green, uint8_t blue) {
  InsertColour(root_, red, green, blue, 0);
  while (leaf_count_ > max_colours_) FoldDeepestNode();
}

void TColorQuantizer::InsertColour(std::unique_ptr<TOctreeNode>& slot, uint8_t red, uint8_t green, uint8_t blue,
                                   int level) {
  std::unique_ptr<TOctreeNode>* at = &slot;
  for (;;) {
    if (!*at) {
      *at = std::make_unique<TOctreeNode>();
      TOctreeNode* node = at->get();
      if (level == colour_bits_) {
        node->is_leaf = true;
        ++leaf_count_;
      } else {
        // A branching node is put at the head of its level's list, where FoldDeepestNode finds the
        // newest first.
        node->next = reducible_[level];
        reducible_[level] = node;
      }
    }
    TOctreeNode* node = at->get();
    // A folded node is a leaf above the full depth, so the descent can end early and later similar
    // colours join its sums.
    if (node->is_leaf) {
      ++node->pixel_count;
      node->red_sum += red;
      node->green_sum += green;
      node->blue_sum += blue;
      return;
    }
    const int shift = 7 - level;
    // One bit of each channel picks the child: (200, 100, 50) takes child 4 at level 0 (bits 1, 0,
    // 0), then child 6 at level 1 (1, 1, 0).
    const int index = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
    at = &node->children[index];
    ++level;
  }
}

void TColorQuantizer::FoldDeepestNode() {
  // Starting from the deepest level ensures that the chosen node's children are all leaves. They
  // are in no list, so freeing them leaves no dangling pointer in reducible_.
  int i = colour_bits_ - 1;
  while (i > 0 && !reducible_[i]) --i;
  TOctreeNode* node = reducible_[i];
  if (!node) return;  // only a folded root is left: nothing to merge
  reducible_[i] = node->next;
  node->next = nullptr;
  int children = 0;
  for (auto& child : node->children) {
    if (!child) continue;
    node->pixel_count += child->pixel_count;
    node->red_sum += child->red_sum;
    node->green_sum += child->green_sum;
    node->blue_sum += child->blue_sum;
    child.reset();
    ++children;
  }
  node->is_leaf = true;
  // The children's leaves become one: three children lower the count by 2, a single child leaves
  // it unchanged.
  leaf_count_ -= children - 1;
}

Palette TColorQuantizer::CollectColours() const {
  Palette colours;
  std::vector<const TOctreeNode*> stack;
  if (root_) stack.push_back(root_.get());
  while (!stack.empty()) {
    const TOctreeNode* node = stack.back();
    stack.pop_back();
    if (node->is_leaf) {
      if (node->pixel_count == 0) {
        colours.push_back({0, 0, 0});
      } else {
        // The average drops its fraction: values 254 and 255 give 509 / 2 = 254.
        colours.push_back({static_cast<uint8_t>(node->red_sum / node->pixel_count),
                           static_cast<uint8_t>(node->green_sum / node->pixel_count),
                           static_cast<uint8_t>(node->blue_sum / node->pixel_count)});
      }
      continue;
    }
    for (int c = 7; c >= 0; --c)  // pushed in reverse, so child 0 is visited first
      if (node->children[c]) stack.push_back(node->children[c].get());
  }
  return colours;
}

Palette BuildOptimizedPalette(const TBitmap& source) {
  constexpr int kMaxColours = 236;
  Palette palette(256);
  const Palette& system = SystemPalette20();
  for (int i = 0; i < 10; ++i) {
    palette[i] = system[i];
    palette[246 + i] = system[10 + i];
  }
  TColorQuantizer quantizer(kMaxColours, 8);
  std::vector<uint8_t> row(static_cast<size_t>(source.Width()) * 3);
  for (int y = 0; y < source.Height(); ++y) {
    source.ReadRowBGR(y, row.data());
    for (int x = 0; x < source.Width(); ++x) quantizer.AddPixel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  const Palette colours = quantizer.CollectColours();
  // At most 236 colours fill entries 10..245, so the system colours from 246 on stay untouched.
  for (size_t k = 0; k < colours.size() && k < kMaxColours; ++k) palette[10 + k] = colours[k];
  return palette;
}

}  // namespace ravlo::gif
