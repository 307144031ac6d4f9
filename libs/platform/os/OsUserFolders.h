#pragma once
// The user's own folders as the desktop names them: the XDG base folders and
// the pictures folder. Each answer is an absolute path, or empty when the
// host cannot name the folder.

#include <string>

namespace mrth::os {

// $HOME, else the home folder of the account's password entry.
std::string HomeFolder();
// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::string UserCacheFolder();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string UserDataFolder();
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string UserConfigFolder();
// What "xdg-user-dir PICTURES" answers, unless that is the home folder itself
// (its answer when no pictures folder is set); else ~/Pictures when it is a
// folder; else empty.
std::string UserPicturesFolder();

}  // namespace mrth::os
