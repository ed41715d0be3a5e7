#pragma once

#include <QString>

// True for a directory inside the build tree that this program was compiled in.
bool is_in_build_tree(const QString& directory);

// The resource root for a program whose executable lies in `executable_dir`: the installed data
// directory `<prefix>/share/tovi` beside `<prefix>/bin`, whether or not it exists; the source
// tree that holds the seed files only for an executable in the build tree with no such folder.
QString resource_root_for(const QString& executable_dir);

// The resource root of this process. Works before the Qt application object exists.
QString resource_root();

// Points the resource root elsewhere for the rest of the process (tests use fixture folders).
void set_resource_root(const QString& root);

// Joins a relative data-file name, forward slashes included, onto the resource root.
// Does not test whether the file exists.
QString get_resource_path(const QString& relative_path);
