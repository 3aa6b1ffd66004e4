// The program's own fixed texts that more than one window shows, and who makes it. Kept in one place.
#pragma once

namespace ravlo {

// The application title: the main window's caption and every message box's caption.
inline constexpr const char* kAppTitle = "Ravlo v6.0";

// The About box: author, contact address and web site.
inline constexpr const char* kAuthorName = "Команда Ravlo";
inline constexpr const char* kContactEmail = "ravlo@example.org";
inline constexpr const char* kSiteUrl = "https://ravlo.example.org/";
inline constexpr const char* kSiteShown = "ravlo.example.org";  // how the link label writes the site

// The help document, an HTML page beside the executable or in the installed data folder.
inline constexpr const char* kHelpFileName = "Help.html";

}  // namespace ravlo
