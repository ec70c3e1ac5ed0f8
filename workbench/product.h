#pragma once
// The program's names and addresses as the windows show them.
namespace tl {

inline constexpr const char* kMainCaption = "Dravik Tessaloom"; // main window and status bar
inline constexpr const char* kMakerWebPage = "https://tessaloom.org";
inline constexpr const char* kHelpPage = "/Help/default.htm"; // below the program's folder

} // namespace tl
