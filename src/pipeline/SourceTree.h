// Folders among the sources of a batch: the pictures directly inside a folder, or every picture below it
// with its place in the tree, which the output keeps (ravlo-batch --recursive, the window's folder choice).
#pragma once
#include <string>
#include <vector>

namespace ravlo {

struct SourceFile {
  std::string path;
  std::string subfolder;  // where below the destination its output goes ("" for the destination itself)
};

struct ExpandedSources {
  std::vector<SourceFile> files;
  std::vector<std::string> ignored;  // files in the folders that no reader recognises
};

// Each name that is a folder stands for the files in it whose content a reader recognises, in the order of
// their names; with `recursive`, also for those in every folder below it (depth first, each folder's entries
// in the order of their names), each keeping its folder's path relative to the named folder. Links to folders
// below the named folder are not followed, so the walk stays in the tree and cannot loop. Other names stay as
// they are.
ExpandedSources ExpandSources(const std::vector<std::string>& names, bool recursive);

// The folder of `subfolder` below dest, made as needed: each part is made or opened without following a
// link, so nothing is written outside dest. Throws std::runtime_error.
std::string MakeSubfolder(const std::string& dest, const std::string& subfolder);

}  // namespace ravlo
