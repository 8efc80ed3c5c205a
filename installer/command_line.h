// The installer's command line. Options begin with a hyphen or a slash and
// their letters are case-sensitive:
//   -c=name    the settings file to read from the archive
//   -d=name    the archive ("database") to open
//   -h, -?     the usage message; nothing else runs
// Anything else is ignored, "-c" and "-d" without "=" included; a later
// -c= or -d= replaces an earlier one.
#pragma once

// Stores the names into the installer state. false when the usage was
// shown: the run then ends at once and no further argument is looked at.
bool installer_parse_command_line(int argc, const char* const* argv);

// "Run %s to install." with the file-name part of `program` (after its last
// backslash), in a system message box.
void installer_usage(const char* program);
