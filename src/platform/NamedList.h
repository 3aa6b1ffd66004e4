// A list whose items have names on the command line: a dialog's list box or radio group as the dialog shows
// it, the flag that names its items and the value each item stands for. One array of items per list is the
// only place its items are written; the dialog, the flags and the help all read that array.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace ravlo {

template <class V>
struct NamedItem {
  const char* text;              // the dialog's item, UTF-8; nullptr where the dialog draws it from elsewhere
  const char* flag;              // the name a flag takes; nullptr for an item without one
  V value;                       // what the item stands for
  const char* alias = nullptr;   // a second spelling the flag takes, not listed
};

// The index of the item a name names (its flag or alias), or -1.
template <class List>
int ItemNamed(const List& items, const std::string& name) {
  int index = 0;
  for (const auto& item : items) {
    if ((item.flag && name == item.flag) || (item.alias && name == item.alias)) return index;
    ++index;
  }
  return -1;
}

// The flag names of the items that have one, in order.
template <class List>
std::vector<std::string> ItemNames(const List& items) {
  std::vector<std::string> names;
  for (const auto& item : items)
    if (item.flag) names.push_back(item.flag);
  return names;
}

}  // namespace ravlo
