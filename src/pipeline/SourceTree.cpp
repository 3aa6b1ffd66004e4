/*
 * Turns the names given as sources into a flat list of files, each with the subfolder its output
 * belongs in, and makes such subfolders below a destination. ExpandSources hands folders to Walk,
 * which descends when asked and uses ProbeFormat to part pictures from ignored files.
 * MakeSubfolder takes a subfolder in the '/'-joined form that Walk builds.
 */
#include "pipeline/SourceTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "readers/Registry.h"

namespace ravlo {

namespace {

// The entries of a folder, sorted by name ("." and ".." left out); none when it cannot be read.
std::vector<std::string> SortedEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // readdir promises no order. The comparison is by bytes, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// `subfolder` is the path from the named folder down to this one, "" at the top: walking "/pics"
// recursively lists "/pics/2020/may/a.jpg" with "2020/may". A folder that cannot be read adds
// nothing.
void Walk(const std::string& folder, const std::string& subfolder, bool recursive, ExpandedSources& out) {
  for (const std::string& name : SortedEntries(folder)) {
    const std::string path = (folder == "/" ? "" : folder) + "/" + name;
    struct stat st;
    // lstat shows a link as a link, so one that leads to a folder does not pass the folder test
    // below. An entry that vanished after the listing is skipped.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (recursive) Walk(path, subfolder.empty() ? name : subfolder + "/" + name, true, out);
      continue;
    }
    // A link to a folder is not followed; a link to a file is a file.
    if (S_ISLNK(st.st_mode) && (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))) continue;
    // Pipes, sockets and devices are dropped before ProbeFormat is given the path.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    if (ProbeFormat(path).empty()) out.ignored.push_back(path);
    else out.files.push_back({path, subfolder});
  }
}

}  // namespace

ExpandedSources ExpandSources(const std::vector<std::string>& names, bool recursive) {
  ExpandedSources out;
  for (const std::string& name : names) {
    struct stat st;
    // stat follows links, so a named link to a folder is expanded, unlike one met during the walk.
    // A name that does not exist stays in the list as a file.
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string folder = name;
      while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
      Walk(folder, "", recursive, out);
    } else {
      out.files.push_back({name, ""});
    }
  }
  return out;
}

std::string MakeSubfolder(const std::string& dest, const std::string& subfolder) {
  if (subfolder.empty()) return dest;
  int fd = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open the destination " + dest + ": " + std::strerror(errno));
  size_t at = 0;
  // For "2020/may" the parts start at 0 and 5; at then becomes 9, past the length of 8, and the
  // loop ends.
  while (at <= subfolder.size()) {
    size_t slash = subfolder.find('/', at);
    if (slash == std::string::npos) slash = subfolder.size();
    const std::string part = subfolder.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == "." || part == "..") continue;
    // An existing entry is accepted here, and the openat below decides whether it is a real
    // folder. Working from fd, the deepest folder opened so far, avoids resolving the earlier
    // parts again.
    if (::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
      const int err = errno;
      ::close(fd);
      throw std::runtime_error("cannot make the folder " + dest + "/" + subfolder + ": " + std::strerror(err));
    }
    const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved at once, because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (next < 0)
      throw std::runtime_error("cannot use the folder " + dest + "/" + subfolder + ": " +
                               (err == ELOOP || err == ENOTDIR ? "a part of it is a link or a file" : std::strerror(err)));
    fd = next;
  }
  ::close(fd);
  return dest + "/" + subfolder;
}

}  // namespace ravlo
