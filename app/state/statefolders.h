#pragma once
// Where Barlog keeps what changes while it runs: the settings file and the local database.
//
// A program folder of its own (the build's bin/, a folder prepared by setup-appfolder.sh) holds
// the database beside the program, and "barlog.ini" is read in the current folder. A program
// folder shared by every user of the machine (installed by the package, which leaves the marker
// file "per-user-state" there, or simply not writable for this user) cannot hold anyone's data:
// then each user gets the database in $XDG_DATA_HOME/barlog and barlog.ini in
// $XDG_CONFIG_HOME/barlog, and Barlog creates the database from the shipped schema at the
// first start.

#include <QString>

struct StateFolders {
    QString settingsFile;  // relative: looked up in the current folder
    QString databaseFile;  // empty: no home folder to keep it in
    bool perUser = false;
};

// What the decision depends on, gathered from the system.
struct StateFacts {
    bool programFolderWritable = true;
    bool programFolderShared = false;  // the package's marker file is in the program folder
    QString xdgDataHome;               // the variables as set ("" when unset)
    QString xdgConfigHome;
    QString home;  // $HOME, else the password database's home
};

inline constexpr const char* kSharedFolderMarker = "per-user-state";

// appFolder ends with "/". Relative XDG variables are ignored, as the base-directory convention
// asks: a relative path would move with the current folder.
StateFolders LocateStateFolders(const QString& appFolder, const StateFacts& facts);
